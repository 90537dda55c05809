#pragma once

// What the application object asks of the PDF report producer. The program puts the PDF
// producer of app/pdf behind it; tests record the calls.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace mv {

class TAppMVReport;

class IReportProducer {
public:
    using Json = nlohmann::ordered_json;

    virtual ~IReportProducer() = default;
    /// Creates the hidden printing view; with `shouldWait` it does not navigate yet.
    virtual void InitializeWebViewComponent(bool shouldWait) = 0;
    /// The measurement of the next report; 0 = a job report.
    virtual void SetSheetNumber(int value) = 0;
    virtual void SetLanguage(const Json& language) = 0;
    /// Starts a report of the print request from the job's host.
    virtual void PrintPDF(const Json& request, const std::string& host) = 0;
    /// Tells the printing page where the report went.
    virtual void NotifyCompletion(const std::string& payload) = 0;
    /// A report is being made, or its mail is being sent.
    virtual bool ReportUnderWay() const = 0;
    /// Gives up the report being made (the program closes): its page files are removed.
    virtual void DropReport() = 0;
};

/// Makes the application object's producer when the object is created; the producer reports
/// its status to that object.
using ReportProducerFactory = std::function<std::unique_ptr<IReportProducer>(TAppMVReport& app)>;

}  // namespace mv
