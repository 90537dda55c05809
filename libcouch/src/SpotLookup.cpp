// TMVCouchAPI::GetSpotByName: a spot colour's document found by its name.

#include "MVCouchAPI.h"

#include "detail/LocalServer.h"
#include "foundation/AnsiText.h"

namespace mv::mvcouch {

std::string TMVCouchAPI::GetSpotByName(const std::string& spotName) {
    std::string answer;
    try {
        ICouchDBPtr local = detail::MakeLocalClient();
        local->AddQueryParam("include_docs", "true");
        // The name goes between the quotes as it is: a name holding a quote is refused by the server.
        local->AddQueryParam("key", "\"" + AnsiToUtf8(spotName) + "\"");
        CouchJson rows = local->GetView("morvena-spots", "config", "inktargets_by_name");
        if (!rows.empty() && rows[0].is_object() && rows[0].contains("doc")) answer = rows[0]["doc"].dump();
    } catch (const std::exception&) {
        answer.clear();
    }
    return Utf8ToAnsi(answer);
}

}  // namespace mv::mvcouch
