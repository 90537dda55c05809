/* A caller of libMVCouch.so as another program of the suite is one: it loads the library with
 * dlopen, finds each export with dlsym through the types of MVCouch.h and prints the answers.
 *
 *   mvcouch_driver LIBRARY EXPORT [ARGUMENT...]
 *
 * Text arguments are UTF-8 on the command line and passed as UTF-16; "@null" passes a null
 * pointer. Booleans are numbers (any byte value). AddOrReplaceDocuments takes its file names
 * after its other arguments and passes a null list when there are none. GetSpotByName takes
 * one or more names and calls the export once per name; GetSpotByNameOnTwoThreads takes two
 * names and looks them up on two threads at once.
 *
 * Output, one line per answer: "bool:N" (the byte as answered), "text:<UTF-8>" or "null" for a
 * result variable, "ansi:<bytes>" for a spot answer. A result variable starts out holding a
 * malloc'ed text, which the library must release. Exit 0 after the calls, 2 on a usage or
 * loading failure. */
#include "MVCouch.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef MVCouchBool (*SetRevsLimitFn)(const char16_t*, int32_t);
typedef void (*GetActivePressConnectionNameFn)(char16_t**);
typedef MVCouchBool (*UpgradePressConnectionsFn)(const char16_t*);
typedef MVCouchBool (*EnableSingleNodeFn)(const char16_t*, const char16_t*);
typedef void (*BringCouchFileTo5984Fn)(char16_t**, const char16_t*, const char16_t*, MVCouchBool);
typedef void (*AddOrReplaceDocumentsFn)(char16_t**, const char16_t* const*, const char16_t*, const char16_t*,
                                        MVCouchBool, MVCouchBool);
typedef const char* (*GetSpotByNameFn)(const char*);

static void* library;

typedef void (*AnyFunction)(void);

/* The export as a function pointer (copied, since ISO C has no object-to-function cast). */
static AnyFunction Export(const char* name) {
    void* symbol = dlsym(library, name);
    if (!symbol) {
        fprintf(stderr, "missing export %s\n", name);
        exit(2);
    }
    AnyFunction function;
    memcpy(&function, &symbol, sizeof function);
    return function;
}

/* UTF-8 (assumed valid) to a malloc'ed NUL-terminated UTF-16 text; "@null" gives NULL. */
static char16_t* Utf16(const char* text) {
    if (strcmp(text, "@null") == 0) return NULL;
    size_t length = strlen(text), out = 0;
    char16_t* units = calloc(length + 1, sizeof(char16_t));
    const unsigned char* bytes = (const unsigned char*)text;
    for (size_t i = 0; i < length;) {
        unsigned long code = bytes[i];
        int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        code &= extra ? (0x3F >> extra) : 0x7F;
        for (int k = 1; k <= extra && i + k < length; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
        i += (size_t)extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            units[out++] = (char16_t)(0xD800 + (code >> 10));
            units[out++] = (char16_t)(0xDC00 + (code & 0x3FF));
        } else {
            units[out++] = (char16_t)code;
        }
    }
    return units;
}

static void PrintUtf8(const char16_t* text) {
    for (; *text; ++text) {
        unsigned long code = *text;
        if (code >= 0xD800 && code <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        if (code < 0x80) {
            putchar((int)code);
        } else if (code < 0x800) {
            putchar((int)(0xC0 | (code >> 6)));
            putchar((int)(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            putchar((int)(0xE0 | (code >> 12)));
            putchar((int)(0x80 | ((code >> 6) & 0x3F)));
            putchar((int)(0x80 | (code & 0x3F)));
        } else {
            putchar((int)(0xF0 | (code >> 18)));
            putchar((int)(0x80 | ((code >> 12) & 0x3F)));
            putchar((int)(0x80 | ((code >> 6) & 0x3F)));
            putchar((int)(0x80 | (code & 0x3F)));
        }
    }
}

static void PrintBool(MVCouchBool value) { printf("bool:%u\n", (unsigned)value); }

static void PrintResult(char16_t* result) {
    if (!result) {
        printf("null\n");
        return;
    }
    printf("text:");
    PrintUtf8(result);
    printf("\n");
    free(result);
}

/* A result variable that holds a text on entry, as a caller's reused variable does. */
static char16_t* StaleResult(void) { return Utf16("stale text the library releases"); }

static MVCouchBool Flag(const char* text) { return (MVCouchBool)atoi(text); }

static int Need(int argc, int count) {
    if (argc < count) {
        fprintf(stderr, "too few arguments\n");
        exit(2);
    }
    return 1;
}

static void RunAddOrReplaceDocuments(int argc, char** argv) {
    Need(argc, 4);
    int fileCount = argc - 4;
    const char16_t** list = fileCount > 0 ? MVCouch_NewTextList(fileCount) : NULL;
    for (int i = 0; i < fileCount; ++i) list[i] = Utf16(argv[4 + i]);
    char16_t *db = Utf16(argv[0]), *folder = Utf16(argv[1]);
    char16_t* result = StaleResult();
    ((AddOrReplaceDocumentsFn)Export("AddOrReplaceDocuments"))(&result, list, db, folder, Flag(argv[2]), Flag(argv[3]));
    PrintResult(result);
    for (int i = 0; i < fileCount; ++i) free((void*)list[i]);
    MVCouch_FreeTextList(list);
    free(db);
    free(folder);
}

/* Two threads look up one name each, both answers held at once: each must still read as it
 * was answered after the other thread's call. */
struct SpotThread {
    const char* name;
    const char* answer;
    char copy[4096];
    int intact;
};

static pthread_barrier_t bothAnswered;

static void* LookUpOnThread(void* argument) {
    struct SpotThread* spot = argument;
    spot->answer = ((GetSpotByNameFn)Export("GetSpotByName"))(spot->name);
    snprintf(spot->copy, sizeof spot->copy, "%s", spot->answer);
    pthread_barrier_wait(&bothAnswered);
    pthread_barrier_wait(&bothAnswered);
    spot->intact = strcmp(spot->copy, spot->answer) == 0;
    return NULL;
}

static void RunSpotThreads(int argc, char** argv) {
    Need(argc, 2);
    struct SpotThread spots[2] = {{argv[0], NULL, "", 0}, {argv[1], NULL, "", 0}};
    pthread_t threads[2];
    pthread_barrier_init(&bothAnswered, NULL, 2);
    for (int i = 0; i < 2; ++i) pthread_create(&threads[i], NULL, LookUpOnThread, &spots[i]);
    for (int i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
    pthread_barrier_destroy(&bothAnswered);
    for (int i = 0; i < 2; ++i) printf("ansi:%s intact:%d\n", spots[i].copy, spots[i].intact);
}

static void Run(const char* name, int argc, char** argv) {
    if (strcmp(name, "SetRevsLimit") == 0) {
        Need(argc, 2);
        char16_t* db = Utf16(argv[0]);
        PrintBool(((SetRevsLimitFn)Export(name))(db, (int32_t)atoi(argv[1])));
        free(db);
    } else if (strcmp(name, "GetActivePressConnectionName") == 0) {
        char16_t* result = StaleResult();
        ((GetActivePressConnectionNameFn)Export(name))(&result);
        PrintResult(result);
    } else if (strcmp(name, "UpgradePressConnections") == 0) {
        Need(argc, 1);
        char16_t* doc = Utf16(argv[0]);
        PrintBool(((UpgradePressConnectionsFn)Export(name))(doc));
        free(doc);
    } else if (strcmp(name, "EnableSingleNode") == 0) {
        Need(argc, 2);
        char16_t *user = Utf16(argv[0]), *password = Utf16(argv[1]);
        PrintBool(((EnableSingleNodeFn)Export(name))(user, password));
        free(user);
        free(password);
    } else if (strcmp(name, "BringCouchFileTo5984") == 0) {
        Need(argc, 3);
        char16_t *file = Utf16(argv[0]), *folder = Utf16(argv[1]);
        char16_t* result = StaleResult();
        ((BringCouchFileTo5984Fn)Export(name))(&result, file, folder, Flag(argv[2]));
        PrintResult(result);
        free(file);
        free(folder);
    } else if (strcmp(name, "AddOrReplaceDocuments") == 0) {
        RunAddOrReplaceDocuments(argc, argv);
    } else if (strcmp(name, "GetSpotByNameOnTwoThreads") == 0) {
        RunSpotThreads(argc, argv);
    } else if (strcmp(name, "GetSpotByName") == 0) {
        GetSpotByNameFn lookUp = (GetSpotByNameFn)Export(name);
        for (int i = 0; i < argc; ++i) {
            const char* answer = lookUp(strcmp(argv[i], "@null") == 0 ? NULL : argv[i]);
            printf("ansi:%s\n", answer ? answer : "(null pointer)");
        }
    } else {
        fprintf(stderr, "unknown export %s\n", name);
        exit(2);
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s LIBRARY EXPORT [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    Run(argv[2], argc - 3, argv + 3);
    fflush(stdout);
    dlclose(library);
    return 0;
}
