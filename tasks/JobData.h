#pragma once

#include "couchdb/ICouchDB.h"

namespace mv {

/// One loaded job as the job-loading worker sends it to its owner. Serialised by field name,
/// in the order of the fields; a member missing from the JSON reads as empty.
struct TJobData {
    bool isMove = false;                                 // always false
    bool isReload = false;                               // a reload (command or live watch)
    CouchJson index = CouchJson::object();               // the job index document
    CouchJson press = CouchJson::object();               // press summary
    CouchJson status = CouchJson::object();              // the matched sheet's or the job's status
    CouchJson sheet = CouchJson::object();               // scoring document of the shown measurement
    CouchJson report = CouchJson::object();              // the matched sheet's or the job's report
    CouchJson scoring = CouchJson::object();             // the index report's "scoring_doc"
    CouchJson measurementsList = CouchJson::array();     // the snapshot's "measurements"
    CouchJson measurementsScores = CouchJson::object();  // measurement number -> score array
    CouchJson recentMeasurement = CouchJson::object();   // always {}
    CouchJson inktargets = CouchJson::object();          // colour key -> ink target
    CouchJson density = CouchJson::array();
    CouchJson deltaE = CouchJson::array();
    CouchJson inksDeltaE = CouchJson::array();
    CouchJson overprints = CouchJson::array();
    CouchJson dotgain = CouchJson::array();
    CouchJson midtone = CouchJson::array();
    CouchJson colorimetric = CouchJson::array();
    CouchJson sheetData = CouchJson::object();  // the matched entry of the index's "sheets"
    CouchJson tags = CouchJson::object();       // "custom_tags_on_measurements"

    CouchJson ToJson() const;
    static TJobData FromJson(const CouchJson& json);
};

}  // namespace mv
