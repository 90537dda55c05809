/* MVCouch: maintenance of the CouchDB server on this machine (revision limit, single-node
 * setup, database file import, bulk document import and merge, press-connection upgrade,
 * active press connection and spot look-up).
 *
 * Calling convention: the C convention of the platform; exports are found by name.
 *
 * Texts: NUL-terminated UTF-16 (char16_t); a null pointer is the empty text. The library only
 * reads its argument texts and keeps none of them.
 *
 * Result variable: an export that answers a text takes, as its first argument, the address of
 * a text variable of the caller. The variable must hold NULL or a text that this library
 * stored earlier: the library releases that text with free(), then stores a new text allocated
 * with malloc() (NULL for the empty text). The new text belongs to the caller, who releases it
 * with free().
 *
 * List of texts: a pointer to the first of N text pointers, with N as a 32-bit integer in the
 * four bytes just before the first pointer; a null pointer is the empty list. MVCouch_NewTextList
 * builds one.
 *
 * Booleans: one byte; 0 is false, any other value true. Boolean answers are 1 or 0.
 *
 * GetSpotByName takes and answers 8-bit texts in the locale's character set; its answer belongs
 * to the library and stays valid until the next GetSpotByName on the same thread.
 *
 * Failures: text exports answer "error_" followed by the message; Boolean exports answer 0;
 * GetActivePressConnectionName answers the empty text. No export ever lets an exception out. */
#ifndef MVCOUCH_H
#define MVCOUCH_H

#include <stdint.h>
#include <stdlib.h>
#include <uchar.h>

#define MVCOUCH_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define MVCOUCH_NOEXCEPT noexcept
extern "C" {
#else
#define MVCOUCH_NOEXCEPT
#endif

typedef uint8_t MVCouchBool;

/* PUT dbName/_revs_limit: 1 when the server accepted the limit. */
MVCOUCH_API MVCouchBool SetRevsLimit(const char16_t* dbName, int32_t newLimit) MVCOUCH_NOEXCEPT;

/* The id of the active press connection ("config-perfect" of "morvena-central"), or empty. */
MVCOUCH_API void GetActivePressConnectionName(char16_t** result) MVCOUCH_NOEXCEPT;

/* Inserts the default values of the new fields of the layout newDoc into the stored
 * press-connection values and saves them: 1 when values were inserted and saved. */
MVCOUCH_API MVCouchBool UpgradePressConnections(const char16_t* newDoc) MVCOUCH_NOEXCEPT;

/* Switches the server to the single-node setup with this administrator: 1 when it is in it. */
MVCOUCH_API MVCouchBool EnableSingleNode(const char16_t* user, const char16_t* password) MVCOUCH_NOEXCEPT;

/* Brings the database file "name.couch" into the server as the database "name":
 * "ok", "skip" (it exists and forceOverwrite is 0) or "error_<message>". */
MVCOUCH_API void BringCouchFileTo5984(char16_t** result, const char16_t* fileName, const char16_t* couchDataPath,
                                      MVCouchBool forceOverwrite) MVCOUCH_NOEXCEPT;

/* Adds, replaces or merges the documents of the JSON files rawJsonArray (names in the folder
 * tempPath) into dbName with one bulk request: "ok" or "error_<message>". */
MVCOUCH_API void AddOrReplaceDocuments(char16_t** result, const char16_t* const* rawJsonArray, const char16_t* dbName,
                                       const char16_t* tempPath, MVCouchBool fullOverwrite,
                                       MVCouchBool mergeNewFields) MVCOUCH_NOEXCEPT;

/* The spot colour's document as compact JSON text, the empty text when there is none, or
 * "error_<message>". */
MVCOUCH_API const char* GetSpotByName(const char* spotName) MVCOUCH_NOEXCEPT;

/* A list of `count` text pointers (all NULL) in the layout the library reads; fill its
 * elements, pass it, release it with MVCouch_FreeTextList. NULL when memory is short. */
static inline const char16_t** MVCouch_NewTextList(int32_t count) {
    /* One 8-byte head keeps the pointers aligned; the count is its last four bytes. */
    size_t items = count > 0 ? (size_t)count : 0;
    unsigned char* block = (unsigned char*)calloc(1, 8 + items * sizeof(const char16_t*));
    if (!block) return NULL;
    ((int32_t*)(block + 8))[-1] = count > 0 ? count : 0;
    return (const char16_t**)(block + 8);
}

static inline void MVCouch_FreeTextList(const char16_t** list) {
    if (list) free((unsigned char*)list - 8);
}

#ifdef __cplusplus
}
#endif

#endif /* MVCOUCH_H */
