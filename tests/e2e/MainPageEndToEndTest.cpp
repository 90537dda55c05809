// The report program against a fixture press workstation: the main page fills its job list,
// opens a job and follows it live while the workstation goes on measuring. Runs the program's
// own main form and browser in this process; the page is read through a DevTools session of
// the test's own. Screenshots go to ${MV_BINARY_DIR}/test-artifacts/e2e/.

#include "app/AppFolders.h"
#include "app/ReportHostForm.h"
#include "app/webview/WebViewLoader.h"
#include "tasks/MainLoop.h"
#include "tests/e2e/PageProbe.h"
#include "tests/e2e/ReportInstallation.h"
#include "tests/support/CouchPeer.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <set>
#include <string>

namespace mv::e2e {
namespace {

using namespace std::chrono_literals;

// Each press is filled with this many jobs before the program starts, and the tests wait for
// exactly as many rows, so a list that is only partly loaded does not pass.
constexpr int kJobs = 12;

/// Measurements listed by the job's own snapshot (all its sheet sides).
int MeasurementsOf(const fixture::FixtureJob& job) {
    // Sums the measurements over the sides: a job with sides of 3 and 2 measurements gives 5, a
    // job without sides gives 0. The callers rule out 0 where a test needs rows to wait for.
    return std::accumulate(job.sides.begin(), job.sides.end(), 0, [](int sum, const fixture::FixtureSheetSide& side) {
        return sum + int(side.measurements.size());
    });
}

// Gives the text of a page expression, not a number; the page works it out each time the text is
// evaluated. The selector is put between single quotes, so it must not hold one itself.
// Count(".live") becomes document.querySelectorAll('.live').length.
std::string Count(const std::string& selector) { return "document.querySelectorAll('" + selector + "').length"; }

// Each test gets its own press, installation and program. SetUp prepares the data only and leaves
// the start to the test, so that a test can first change the configuration, delete documents or
// add files that the program should find when it starts.
class MainPageEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        peer_ = std::make_unique<test::CouchPeer>(test::CouchPeer::AtPort5984());
        fixture::FixtureOptions options;
        options.jobs = kJobs;
        // The press holds its jobs before any program runs. The result is kept because the tests
        // take the expected ids and measurement counts from it.
        fill_ = fixture::FillWorkstation(fixture::Server(peer_->Url()), options);
        installation_ = std::make_unique<ReportInstallation>(ReportInstallation::ConfigWithHost(peer_->Host()));
        artifacts_ = ArtifactDir("e2e");
    }

    void TearDown() override {
        // The program goes first, since it is still running on the installation that is removed
        // next.
        StopProgram();
        installation_.reset();
    }

    void StopProgram() {
        // Users go before what they use: the probe's destructor still sends over the loader's
        // browser connection, the form holds references to the loader and the loop, and the loader
        // was built on the loop's context. Calling this with nothing started is harmless, as
        // resetting an empty pointer does nothing.
        probe_.reset();
        form_.reset();
        loader_.reset();
        loop_.reset();
    }

    void StartProgram() {
        loop_ = std::make_unique<tasks::MainLoop>();
        // Read on every start and not kept, so a test that has replaced its installation gets the
        // folders that apply now.
        const TAppFolders folders = TAppFolders::FromEnvironment();
        loader_ = std::make_unique<webview::WebViewLoader>(
            loop_->Context(),
            webview::WebViewLoaderOptions::FromEnvironment(folders.BrowserUserDataFolder("MVReport")));
        form_ = std::make_unique<TReportHostForm>(*loop_, *loader_, folders, ReportProducerFactory{});
        form_->FormCreate();
        form_->FormShow();
        // Building the probe also waits for the page: it runs the main loop until the browser has
        // a page with this address part and throws after 60 seconds. A test therefore has a page
        // to evaluate in as soon as StartProgram returns.
        probe_ = std::make_unique<PageProbe>(*loop_, loader_->BrowserFor(webview::ViewKind::Visible).Connection(),
                                             "mvreport/home", 60s);
        // A fixed size makes the layout checks and screenshots independent of the window's own
        // size.
        probe_->SetViewport(1280, 800);
    }

    void Shot(const std::string& name) {
        // EXPECT and not ASSERT: a picture that could not be saved fails the test but lets the
        // remaining checks run.
        EXPECT_TRUE(probe_->Screenshot((artifacts_ / (name + ".png")).string())) << name;
    }

    // The fixture's last job is the one the page is expected to list in its first row. The
    // reference points into fill_, which stays unchanged for the whole test.
    const fixture::FixtureJob& NewestJob() const { return fill_.jobs.back(); }

    std::unique_ptr<test::CouchPeer> peer_;
    fixture::FixtureResult fill_;
    std::unique_ptr<ReportInstallation> installation_;
    std::filesystem::path artifacts_;
    std::unique_ptr<tasks::MainLoop> loop_;
    std::unique_ptr<webview::WebViewLoader> loader_;
    std::unique_ptr<TReportHostForm> form_;
    std::unique_ptr<PageProbe> probe_;
};

TEST_F(MainPageEndToEnd, ListsJobsOpensOneAndFollowsItLive) {
    StartProgram();

    // The job list: every job of the workstation, the host shown as reachable.
    ASSERT_TRUE(probe_->WaitFor(Count("table.jobs tbody tr[data-key]") + " === " + std::to_string(kJobs), 60s))
        << probe_->Evaluate("document.querySelector('main:not([hidden])')?.innerText ?? ''");
    // With a single host configured, exactly one card may be up.
    EXPECT_EQ(probe_->Evaluate(Count(".host-card.host-up")), 1);
    // Only the first child node of the cell is compared, so whatever else the cell shows beside
    // the id does not matter.
    EXPECT_EQ(probe_->Evaluate("document.querySelector('table.jobs tbody td.job-id').firstChild.textContent"),
              NewestJob().id);
    EXPECT_TRUE(probe_->WaitFor(Count(".daily .legend li") + " > 0", 20s));
    Shot("job-list");

    // Opening the newest job shows its measurements.
    const fixture::FixtureJob& job = NewestJob();
    const int measurements = MeasurementsOf(job);
    // With 0 measurements the wait below would already be met by a table that has not been filled.
    ASSERT_GT(measurements, 0);
    // A row's key is the position of its host in the configuration, a colon and the job id. The
    // only host here has position 0, hence the "0:" prefix.
    probe_->Evaluate("document.querySelector('tr[data-key=\"0:" + job.id + "\"] td.job-id').click()");
    ASSERT_TRUE(probe_->WaitFor(Count(".measurements tbody tr") + " === " + std::to_string(measurements), 60s))
        << probe_->Evaluate("document.querySelector('main:not([hidden])')?.innerText ?? ''");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.job-header .facts .fact span:last-child').textContent"),
              job.id);
    EXPECT_GT(probe_->Evaluate(Count(".sections table")), 4);
    Shot("job");

    // The workstation measures another sheet: the open job is reloaded and lists it.
    const int added = fixture::AddMeasurement(fixture::Server(peer_->Url()), job.id, "1Front");
    // Nothing is clicked between adding the measurement and this wait, so the extra row can only
    // come from the page following the job by itself.
    ASSERT_TRUE(probe_->WaitFor(Count(".measurements tbody tr") + " === " + std::to_string(measurements + 1), 60s));
    // The newest measurement is expected in the first row. Values in dataset are strings, so the
    // number is compared as text.
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.measurements tbody tr').dataset.measurement"),
              std::to_string(added));
    Shot("job-live");

    // A full-HD screen shows every value table whole, the page itself never scrolls sideways.
    probe_->SetViewport(1920, 1080);
    // A card whose scrollWidth exceeds its clientWidth has content wider than itself. The check is
    // polled because the layout may need a moment after the resize; on failure the message names
    // the cards that are too wide by their first 20 characters.
    EXPECT_TRUE(
        probe_->WaitFor("[...document.querySelectorAll('.sections .section')]"
                        ".every((card) => card.scrollWidth <= card.clientWidth)",
                        10s))
        << probe_->Evaluate(
               "[...document.querySelectorAll('.sections .section')].filter((card) => card.scrollWidth > "
               "card.clientWidth).map((card) => card.textContent.slice(0, 20)).join(', ')");
    EXPECT_EQ(probe_->Evaluate("document.documentElement.scrollWidth <= innerWidth"), true);
    Shot("job-1920");
    // Back at the narrower size the cards may scroll, but the page as a whole still must not.
    probe_->SetViewport(1280, 800);
    EXPECT_EQ(probe_->Evaluate("document.documentElement.scrollWidth <= innerWidth"), true);

    // The report dialog filled in while the job goes on being measured keeps what was typed.
    probe_->Evaluate("document.querySelector('.job-header button.primary').click()");
    ASSERT_TRUE(probe_->WaitFor("document.querySelector('.dialog-box')", 10s));
    // Type inserts into whichever element has the focus, so each field is focused before its text
    // is sent.
    probe_->Evaluate(R"(document.querySelector('.dialog-box input[type="text"]').focus())");
    probe_->Type("buyer@customer.example");
    // The input inside a closed details element cannot take the focus, so the element is opened
    // first. That it is still open is checked again after the reload.
    probe_->Evaluate("document.querySelector('.dialog-box details summary').click()");
    probe_->Evaluate("document.querySelector('.dialog-box details input').focus()");
    probe_->Type("mail.shop");
    // The second measurement added in this test, hence measurements + 2 below. Waiting for that
    // row proves that the reload has happened before the dialog is looked at; otherwise the checks
    // could pass on a page not yet updated.
    fixture::AddMeasurement(fixture::Server(peer_->Url()), job.id, "1Front");
    ASSERT_TRUE(probe_->WaitFor(Count(".measurements tbody tr") + " === " + std::to_string(measurements + 2), 60s));
    EXPECT_EQ(probe_->Evaluate(R"(document.querySelector('.dialog-box input[type="text"]').value)"),
              "buyer@customer.example");
    // Covers both the text and the focus: the field typed into last must still be the active
    // element.
    EXPECT_EQ(probe_->Evaluate("document.activeElement.value"), "mail.shop");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.dialog-box details').open"), true);
    Shot("report-dialog-live");

    // However often Tab is pressed, the focus goes round the dialog's controls only.
    std::set<std::string> reached;
    for (int i = 0; i < 24; ++i) {
        probe_->Press("Tab");
        reached.insert(probe_
                           ->Evaluate("document.querySelector('.dialog-box').contains(document.activeElement) ? "
                                      "'dialog' : document.activeElement.outerHTML.slice(0, 60)")
                           .get<std::string>());
    }
    EXPECT_EQ(reached, std::set<std::string>{"dialog"});
}

TEST_F(MainPageEndToEnd, InGermanAJobThatCannotBeOpenedSaysWhyAndLeavesNothingOfTheJobBefore) {
    ReportInstallation::Json config = ReportInstallation::ConfigWithHost(peer_->Host());
    config["language"] = "de";
    // The old installation is destroyed before the new one is made. A plain assignment would build
    // the new one first and destroy the old one after it, so the old one's cleanup would run last.
    installation_.reset();
    installation_ = std::make_unique<ReportInstallation>(config);
    // A measured job whose scoring snapshot is gone: the program has no report of it.
    const fixture::FixtureJob* broken = nullptr;
    // Compares addresses, so the loop has to go by reference. The last match wins: the latest
    // measured job other than the newest, which is kept intact to be opened first.
    for (const auto& job : fill_.jobs)
        if (&job != &NewestJob() && MeasurementsOf(job) > 0) broken = &job;
    ASSERT_NE(broken, nullptr);
    fixture::DeleteDocument(fixture::Server(peer_->Url()), "morvena-scoring", broken->id);
    StartProgram();

    // The job without its snapshot still counts among the twelve rows; it fails only when it is
    // opened.
    ASSERT_TRUE(probe_->WaitFor(Count("table.jobs tbody tr[data-key]") + " === " + std::to_string(kJobs), 60s))
        << probe_->Evaluate("document.querySelector('main:not([hidden])')?.innerText ?? ''");
    // Anchored at both ends, so the cell must hold the date and time and nothing else.
    const std::string germanDate = R"(/^\d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/)";
    EXPECT_EQ(probe_->Evaluate(germanDate +
                               ".test(document.querySelector('table.jobs tbody td:nth-of-type(7)').textContent)"),
              true)
        << probe_->Evaluate("document.querySelector('table.jobs tbody td:nth-of-type(7)').textContent");

    const std::string newest = NewestJob().id;
    // A job that does open comes first, so that there is something on the job screen that the
    // failed one could wrongly leave standing.
    probe_->Evaluate("document.querySelector('tr[data-key=\"0:" + newest + "\"] td.job-id').click()");
    ASSERT_TRUE(probe_->WaitFor("document.querySelector('.job-header .live')", 60s));
    probe_->Evaluate("document.querySelector('[data-screen=\"jobs\"]').click()");
    probe_->Evaluate("document.querySelector('tr[data-key=\"0:" + broken->id + "\"] td.job-id').click()");
    ASSERT_TRUE(probe_->WaitFor("document.querySelector('.job-failure')", 60s))
        << probe_->Evaluate("document.querySelector('main:not([hidden])')?.innerText ?? ''");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.job-failure .failed').textContent"),
              "Für den gewählten Auftrag ist kein Bericht verfügbar");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.job-failure h2').textContent"),
              broken->id + " konnte nicht geöffnet werden");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.screen-job').textContent.includes('" + newest + "')"), false)
        << "nothing of the job before";
    // The selector list matches an element of any of the four kinds, so 0 means that none of them
    // is left.
    EXPECT_EQ(probe_->Evaluate(Count(".job-header, .live, .sheets, .measurements")), 0);
    Shot("job-not-opened-de");

    // The button on the failure view leads back to the job list.
    probe_->Evaluate("document.querySelector('.job-failure button').click()");
    EXPECT_TRUE(probe_->WaitFor("!document.querySelector('.screen-jobs').hidden", 10s));
}

// A job asked for while its press does not answer: the view says why it did not open and that
// it opens when the press is back, and it does.
TEST_F(MainPageEndToEnd, AJobOfAPressThatDoesNotAnswerOpensWhenThePressIsBack) {
    StartProgram();
    ASSERT_TRUE(probe_->WaitFor(Count("table.jobs tbody tr[data-key]") + " === " + std::to_string(kJobs), 60s));
    const fixture::FixtureJob& job = NewestJob();

    peer_->Pause();
    // The click waits until the page itself shows the press as down, so the job is asked for
    // during a known outage.
    ASSERT_TRUE(probe_->WaitFor(Count(".host-card.host-down") + " === 1", 60s));
    probe_->Evaluate("document.querySelector('tr[data-key=\"0:" + job.id + "\"] td.job-id').click()");
    ASSERT_TRUE(probe_->WaitFor("document.querySelector('.job-failure .press-down')", 120s))
        << probe_->Evaluate("document.querySelector('main:not([hidden])')?.innerText ?? ''");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.job-failure .failed').textContent"),
              "Report is not available for selected job");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.job-failure .press-down').textContent"),
              "The press workstation Fixture press does not answer. The job opens when the press is back.");
    Shot("job-of-press-down");

    // The job is not clicked again: its rows have to appear and the failure view has to go solely
    // because the press answers.
    peer_->Resume();
    ASSERT_TRUE(probe_->WaitFor(Count(".measurements tbody tr") + " === " + std::to_string(MeasurementsOf(job)), 120s))
        << probe_->Evaluate("document.querySelector('main:not([hidden])')?.innerText ?? ''");
    EXPECT_EQ(probe_->Evaluate(Count(".job-failure")), 0);
}

// A shop's own language file beside the shipped ones: offered by its own name, chosen, and
// shown as chosen when the program starts again; a file that cannot be loaded says why.
TEST_F(MainPageEndToEnd, AnAddedLanguageIsOfferedChosenAndStillChosenAfterARestart) {
    // Both files are written before the program starts, so that they are there when it looks for
    // languages.
    const auto languages = installation_->Home() / "Documents" / "Kaldo" / "lang";
    // Holds only a few texts. The language_name is what the choice must offer, and nav_settings is
    // what the settings tab must read once the language is in use.
    test::WriteFile(languages / "ja.json",
                    R"({"lang_code": "ja", "language_name": "日本語", "nav_settings": "設定", "language": "言語"})");
    test::WriteFile(languages / "xx.json", "{ not a language");
    const std::string settingsTab = "document.querySelector('[data-screen=\"settings\"]')";
    // Lists the offered names in order and marks the selected one with a star, as in "Deutsch,
    // English*". While the select does not exist it gives an empty text instead of an exception,
    // so it can be polled.
    const std::string offered =
        "[...(document.querySelector('.settings-grid select')?.options ?? [])].map((o) => o.textContent + (o.selected "
        "? "
        "'*' : '')).join(', ')";
    StartProgram();
    ASSERT_TRUE(probe_->WaitFor(settingsTab + "?.textContent === 'Settings'", 60s));
    probe_->Evaluate(settingsTab + ".click()");
    ASSERT_TRUE(probe_->WaitFor(offered + ".includes('日本語')", 20s)) << probe_->Evaluate(offered);
    // The exact list also shows that the unreadable xx file is not offered; it appears only in the
    // error text checked next.
    EXPECT_EQ(probe_->Evaluate(offered), "Deutsch, English*, 日本語");
    EXPECT_EQ(probe_->Evaluate("document.querySelector('.language-errors').textContent.startsWith('xx: Error loading "
                               "language: ')"),
              true)
        << probe_->Evaluate("document.querySelector('.language-errors')?.textContent ?? ''");

    // Setting a select's value from script fires no change event, so the event is sent by hand for
    // the page to notice the choice.
    probe_->Evaluate(
        "(() => { const s = document.querySelector('.settings-grid select'); s.value = 'ja'; "
        "s.dispatchEvent(new Event('change')); })()");
    ASSERT_TRUE(probe_->WaitFor(settingsTab + ".textContent === '設定'", 20s));
    EXPECT_EQ(probe_->Evaluate(offered), "Deutsch, English, 日本語*");
    Shot("language-added");

    // The installation stays in place between the two runs, while form, loader and loop are all
    // new. The choice can therefore only come from what the first run stored.
    StopProgram();
    StartProgram();
    ASSERT_TRUE(probe_->WaitFor(settingsTab + "?.textContent === '設定'", 60s))
        << "the language in use after a restart";
    probe_->Evaluate(settingsTab + ".click()");
    EXPECT_TRUE(probe_->WaitFor(offered + " === 'Deutsch, English, 日本語*'", 20s)) << probe_->Evaluate(offered);
}

// The press is switched off and comes back with its job index made anew: its card and the open
// job say so, one message box tells of the outage, and the list is read again whole.
TEST_F(MainPageEndToEnd, APressThatGoesAwayIsShownDownAndIsFollowedWhenItComesBack) {
    StartProgram();
    ASSERT_TRUE(probe_->WaitFor(Count("table.jobs tbody tr[data-key]") + " === " + std::to_string(kJobs), 60s));
    const fixture::FixtureJob& job = NewestJob();
    probe_->Evaluate("document.querySelector('tr[data-key=\"0:" + job.id + "\"] td.job-id').click()");
    ASSERT_TRUE(probe_->WaitFor(Count(".job-header .live:not([hidden])") + " === 1", 60s)) << "the open job is live";
    // Kept as text and evaluated anew at each use below, so it gives the number of boxes at that
    // moment.
    const std::string boxes = Count("dialog.mv-message-box");

    peer_->Stop();
    // Asks for the live mark to be present but hidden: the job stays open and merely stops being
    // shown as live.
    EXPECT_TRUE(probe_->WaitFor(Count(".job-header .live[hidden]") + " === 1", 30s)) << "still live without its press";
    ASSERT_TRUE(probe_->WaitFor(boxes + " === 1", 30s));
    EXPECT_EQ(probe_->Evaluate("document.querySelector('dialog.mv-message-box p').textContent.includes('" +
                               peer_->Host() + "')"),
              true);
    // The message box is left open on purpose; it is needed for the second outage further down.
    probe_->Evaluate("document.querySelector('[data-screen=\"jobs\"]').click()");
    EXPECT_TRUE(probe_->WaitFor(Count(".host-card.host-down") + " === 1", 30s));
    Shot("press-down");

    // Back with fewer jobs: the list is read whole again and the jobs gone are no longer listed.
    constexpr int kJobsAfter = 5;
    peer_->Start();
    fixture::FixtureOptions options;
    options.jobs = kJobsAfter;
    fixture::FillWorkstation(fixture::Server(peer_->Url()), options);
    ASSERT_TRUE(probe_->WaitFor(Count(".host-card.host-up") + " === 1", 60s)) << "the press is not tried again";
    EXPECT_TRUE(probe_->WaitFor(Count("table.jobs tbody tr[data-key]") + " === " + std::to_string(kJobsAfter), 60s))
        << probe_->Evaluate(Count("table.jobs tbody tr[data-key]"));

    // Away again while the first box is still open: no second box over it.
    peer_->Stop();
    // The page must have noticed the second outage before the boxes are counted, or a count of 1
    // would prove nothing.
    ASSERT_TRUE(probe_->WaitFor(Count(".host-card.host-down") + " === 1", 30s));
    EXPECT_EQ(probe_->Evaluate(boxes), 1);
    probe_->Evaluate("document.querySelector('dialog.mv-message-box button').click()");
    EXPECT_TRUE(probe_->WaitFor(boxes + " === 0", 10s));
}

// Two presses hold jobs of the same ids. A job deleted on the second press by its own software
// takes that press's row only; one deleted from the page goes on the first press only.
TEST_F(MainPageEndToEnd, ADeletionOnOnePressLeavesExactlyThatPresssRowOut) {
    auto second = test::CouchPeer::AtPort5984();
    fixture::FixtureOptions options;
    options.jobs = kJobs;
    const fixture::FixtureResult secondFill = fixture::FillWorkstation(fixture::Server(second.Url()), options);
    std::set<std::string> listed;
    // The same options are expected to give the same ids on both presses, which is checked job by
    // job. Each id then enters the set twice, once per host position, so 12 jobs make 24 keys.
    for (std::size_t i = 0; i < fill_.jobs.size(); ++i) {
        ASSERT_EQ(secondFill.jobs[i].id, fill_.jobs[i].id) << "the same job ids on both presses";
        for (const char* press : {"0:", "1:"}) listed.insert(press + fill_.jobs[i].id);
    }
    auto config = ReportInstallation::ConfigWithHost(peer_->Host());
    // Appended behind the first host, which gives this press position 1 and its rows the "1:"
    // prefix.
    config["remote_hosts"].push_back({{"name", "Second press"}, {"ip", second.Host()}});
    installation_.reset();
    installation_ = std::make_unique<ReportInstallation>(config);
    StartProgram();

    // The keys are sorted, so the order in which the table shows its rows plays no part in the
    // comparison.
    const std::string rowKeys =
        "[...document.querySelectorAll('table.jobs tbody tr[data-key]')].map((row) => row.dataset.key).sort().join()";
    // Builds the same form as the page expression: a std::set is already in order, and the comma
    // goes before every key but the first, as in "0:a,1:a".
    const auto joined = [](const std::set<std::string>& keys) {
        std::string text;
        for (const auto& key : keys) text += (text.empty() ? "" : ",") + key;
        return text;
    };
    // Comparing the whole text catches a missing row as well as one too many, which a row count
    // would not tell apart.
    const auto showsExactly = [&](const std::set<std::string>& keys) {
        return probe_->WaitFor(rowKeys + " === '" + joined(keys) + "'", 60s);
    };
    ASSERT_TRUE(showsExactly(listed)) << probe_->Evaluate(rowKeys);

    const std::string onItsOwn = fill_.jobs[3].id;
    // CouchDB deletes a document only when given its current revision, so the document is read
    // first.
    const auto index = PageProbe::Json::parse(second.Send("GET", "/morvena-jobs/" + onItsOwn).body);
    ASSERT_EQ(second.Send("DELETE", "/morvena-jobs/" + onItsOwn + "?rev=" + index.at("_rev").get<std::string>()).status,
              200);
    listed.erase("1:" + onItsOwn);
    EXPECT_TRUE(showsExactly(listed)) << probe_->Evaluate(rowKeys);

    // A different job from the one deleted above, so it still exists on both presses and the
    // second one's copy can be checked.
    const std::string fromThePage = fill_.jobs[5].id;
    probe_->Evaluate("document.querySelector('tr[data-key=\"0:" + fromThePage + "\"] input[type=checkbox]').click()");
    ASSERT_TRUE(probe_->WaitFor("document.querySelector('.delete-slot button.danger')", 10s));
    probe_->Evaluate("document.querySelector('.delete-slot button.danger').click()");
    // The first button only brings up the confirmation; the deletion is started by the button
    // inside it.
    ASSERT_TRUE(probe_->WaitFor("document.querySelector('.delete-slot .confirm button.danger')", 10s));
    probe_->Evaluate("document.querySelector('.delete-slot .confirm button.danger').click()");
    listed.erase("0:" + fromThePage);
    EXPECT_TRUE(showsExactly(listed)) << probe_->Evaluate(rowKeys);
    // Asks the presses themselves, since a row missing from the page alone would not prove where
    // the document was deleted.
    EXPECT_EQ(peer_->Send("GET", "/morvena-jobs/" + fromThePage).status, 404);
    EXPECT_EQ(second.Send("GET", "/morvena-jobs/" + fromThePage).status, 200);
}

}  // namespace
}  // namespace mv::e2e
