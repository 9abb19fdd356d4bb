// Banners and consent on a device's own screen: the ad loader and the consent flow over the
// desktop providers, against a real ad server on 127.0.0.1, stepped on a fixed frame clock.
#include "ads/AdLoader.h"
#include "ads/GDPR.h"
#include "engine/advertising/AdServices.h"
#include "engine/advertising/ConsentRegion.h"
#include "engine/advertising/DesktopAdvertising.h"
#include "engine/advertising/DesktopBannerView.h"
#include "engine/advertising/DesktopConsent.h"
#include "engine/advertising/DesktopConsentForm.h"
#include "engine/core/Device.h"
#include "engine/storage/FileIO.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiTexture.h"
#include "support/LocalHttpServer.h"
#include "support/TestDevice.h"
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace bramble {
namespace {

using namespace std::chrono;
using test::LocalHttpServer;

// Binary mode keeps picture bytes unchanged on platforms that translate line ends. A file that
// can't be opened gives an empty string, not an error.
std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path kContent = std::filesystem::path(BRAMBLE_SOURCE_DIR) / "content";

// One of the game's own banners doubles as the ad server's answer; the tests count on its width of
// 640 pixels.
std::string ServedPicture() {
    return FileBytes(kContent / "banners" / "02-build.png");
}

// The reply holds its own copy of the bytes, so it can be given repeatedly and after the caller's
// string is gone.
LocalHttpServer::Reply Picture(std::string bytes, std::string type = "image/png") {
    return [bytes, type](httplib::Response& res) { res.set_content(bytes, type); };
}

LocalHttpServer::Reply Status(int status) {
    return [status](httplib::Response& res) { res.status = status; };
}

// One player's device with the desktop ad and consent services and the menu's ad loader.
struct AdDevice {
    // Declared before device, so the folder exists when the device is built and is let go only
    // after the device is destroyed. It is shared so that a test can keep it for a second device.
    std::shared_ptr<test::TempDir> dir;
    Device device;
    DesktopConsent* consent = nullptr;
    DesktopAdvertising* ads = nullptr;
    AdLoader* loader = nullptr;
    // A quarter of a second is exact in binary, so adding it up gives no rounding error and
    // StepFor(1) takes exactly four frames.
    float dt = 0.25f;

    // dataDir: another device's data folder, for a restart of that device.
    AdDevice(const std::string& server, const std::string& region, const std::string& name = "player",
             std::shared_ptr<test::TempDir> dataDir = nullptr, int maxImageSide = 1024)
        : dir(dataDir ? dataDir : std::make_shared<test::TempDir>()),
          device(test::QuietOptions(dir->Path(), name)) {
        Build(server, region, maxImageSide);
    }

    void Build(const std::string& server, const std::string& region, int maxImageSide) {
        // Makes this device the current one while its services and objects are created; Step and
        // Press do the same for their own work.
        Device::Scope scope(device);
        auto c = std::make_unique<DesktopConsent>(device, device.Data().File("consent.json"), region);
        DesktopAdvertising::Options o;
        o.serverAddress = server;
        o.timeout = milliseconds{3000};
        o.houseBanners = DesktopAdvertising::HouseBannersIn(kContent);
        o.maxImageSide = maxImageSide;
        auto a = std::make_unique<DesktopAdvertising>(device, o, c.get());
        // The plain pointers are taken before the moves below, which leave c and a empty. From
        // then on the device owns both services.
        consent = c.get();
        ads = a.get();
        device.AddModule<AdServices>(std::move(c), std::move(a));
        GameObject* g = device.CreateObject("AdLoader");
        auto* gdpr = g->AddComponent<GDPR>();
        loader = g->AddComponent<AdLoader>();
        // Linked here, before any frame has run, so the loader has its consent script from the
        // first frame on.
        loader->gdprscript = gdpr;
    }

    // One frame; a banner download in flight is waited for (in real time) before the next, so
    // the frame clock alone decides when retries happen.
    void Step() {
        Device::Scope scope(device);
        device.Step(dt);
        // Gives up after 5000 sleeps of 1 ms, at least 5 s. That is longer than the 3 s request
        // timeout, so a slow request can fail by itself first, and a stuck one can't hang the
        // test.
        for (int i = 0; i < 5000 && ads->Downloading(); ++i)
            std::this_thread::sleep_for(milliseconds{1});
    }
    void StepFor(float seconds) {
        for (float t = 0; t < seconds; t += dt)
            Step();
    }
    double Now() const { return device.GetTime().time; }
    Log& log() { return device.GetLog(); }

    // Null when the loader has no banner or one of another type, so tests check it before they
    // look inside.
    DesktopBannerView* Banner() const { return dynamic_cast<DesktopBannerView*>(loader->bannerView.get()); }
    GameObject* Form() const { return device.Find(DesktopConsentForm::kObjectName); }
    // Calls the button's handler directly, with no pointer input. A failed ASSERT returns from
    // this function only: it is recorded, and the calling test carries on.
    void Press(const char* button) {
        Device::Scope scope(device);
        GameObject* form = Form();
        ASSERT_NE(form, nullptr) << "no consent form on screen";
        Transform* t = form->transform().Find(std::string("Panel/") + button);
        ASSERT_NE(t, nullptr) << button;
        t->gameObject().GetComponent<Button>()->onClick.Invoke();
    }
    // With exceptions switched off, text that isn't JSON gives a discarded value where the parser
    // would otherwise throw.
    nlohmann::json ConsentFile() {
        return nlohmann::json::parse(FileBytes(device.Data().File("consent.json")), nullptr, false);
    }
};

TEST(Banner, ALoadedBannerShowsTheServedPictureAndAsksForThisUnitAndSize) {
    LocalHttpServer server(DesktopAdvertising::kPath, Picture(ServedPicture()));
    AdDevice p(server.Address(), "US");
    p.StepFor(1);
    // Four frames have passed, so this also shows that a loaded banner is not asked for again on
    // the next frame.
    ASSERT_EQ(server.Count(), 1u);
    httplib::Params asked = server.Requests()[0];
    // A parameter that was not sent reads as a marker text, so a failing check shows that it was
    // absent and not merely wrong.
    auto value = [&](const char* k) {
        return asked.count(k) ? asked.find(k)->second : std::string("<none>");
    };
    EXPECT_EQ(value("unit"), p.loader->adUnitId);
    EXPECT_FALSE(p.loader->adUnitId.empty()) << "the ad-unit id comes from content/settings.json";
    EXPECT_EQ(value("w"), "320");
    EXPECT_EQ(value("h"), "50");
    EXPECT_EQ(value("npa"), "0") << "no consent needed here: the ad may be personalised";
    EXPECT_TRUE(p.log().Contains("Banner loaded."));
    ASSERT_NE(p.Banner(), nullptr);
    ASSERT_NE(p.Banner()->Shown(), nullptr);
    EXPECT_FALSE(p.Banner()->ShowingHouseBanner());
    // The picture keeps its own resolution: 640 pixels wide, though the slot was asked for as 320.
    EXPECT_EQ(p.Banner()->Shown()->Width(), 640);
    EXPECT_EQ(p.consent->Status(), ConsentStatus::NotRequired);
    EXPECT_EQ(p.Form(), nullptr);
}

// Retries are timed from outside, by noting the frame in which the server's request count grew.
// The clock is the device's own, so minutes of waiting pass as fast as the frames can be stepped.
TEST(Banner, FailuresRetryAfterFiveSecondsDoublingToTwoMinutesAndASuccessStartsOver) {
    LocalHttpServer server(DesktopAdvertising::kPath, Status(503));
    AdDevice p(server.Address(), "US");
    std::vector<double> at;
    // Doubling 80 would give 160, which the limit holds at 120; the second 120 shows that it stays
    // there.
    const std::vector<double> waits = {5, 10, 20, 40, 80, 120, 120};
    // Eight requests enclose seven waits, 395 s in all. The bound of 500 s is reached only if the
    // retries come too late or stop.
    while (at.size() < waits.size() + 1 && p.Now() < 500) {
        size_t before = server.Count();
        p.Step();
        if (server.Count() > before) at.push_back(p.Now());
    }
    ASSERT_EQ(at.size(), waits.size() + 1);
    // Both times are read at whole frames, so each wait is allowed two frames of error, 0.5 s.
    for (size_t i = 0; i < waits.size(); ++i)
        EXPECT_NEAR(at[i + 1] - at[i], waits[i], 2 * p.dt) << "wait " << i;
    for (double w : {5, 10, 20, 40, 80, 120})
        EXPECT_TRUE(p.log().Contains("Retrying banner preload in " + std::to_string(int(w)) + "s..."));
    EXPECT_TRUE(p.log().Contains("Banner load failed: the ad server answered status 503"));
    // While no ad loads, the slot shows one of the game's own banners, never two at once.
    p.StepFor(0.5f);
    ASSERT_NE(p.Banner(), nullptr);
    EXPECT_TRUE(p.Banner()->ShowingHouseBanner());
    {
        Device::Scope scope(p.device);
        size_t slots = 0;
        // The comparison counts as 0 or 1, so the sum is the number of banner slots on the device.
        for (Canvas* c : p.device.FindObjectsOfType<Canvas>())
            slots += c->gameObject().Name() == DesktopBannerView::kObjectName;
        EXPECT_EQ(slots, 1u);
    }

    // The answers are for two requests: the picture for the retry already waiting, the 500 for the
    // preload that the test asks for itself further down.
    server.Script({Picture(ServedPicture()), Status(500)});
    // The wait has reached its limit of 120 s, so 121 s is sure to include the next retry.
    p.StepFor(121);
    EXPECT_TRUE(p.log().Contains("Banner loaded."));
    EXPECT_FALSE(p.Banner()->ShowingHouseBanner());
    // The success has put the delay back already, before any new failure uses it.
    EXPECT_EQ(p.loader->bannerRetryDelay, AdLoader::initialRetryDelay);
    // The log still holds a 5 s retry from the start of the test; without clearing it, the last
    // check would pass on that old line.
    p.log().ClearLines();
    // The next failure starts the series at 5 s again.
    p.loader->PreloadBanner();
    p.StepFor(1);
    EXPECT_TRUE(p.log().Contains("Retrying banner preload in 5s..."));
}

// Each refusal must leave three traces: its reason in the log, a failed load and a house banner in
// the slot.
TEST(Banner, AnswersThatAreNotABannerPictureAreRefusedWithALogLineAndCountAsFailures) {
    std::string png = ServedPicture();
    struct Case {
        const char* what;
        LocalHttpServer::Reply reply;
        const char* logged;
    };
    // The cases separate the declared type from the content: the second is a good picture under a
    // wrong type, the third a right type over a picture cut off after 60 bytes. The last body has
    // 614,400 bytes.
    const Case cases[] = {
        {"a web page", Picture("<html>buy now</html>", "text/html"), "not a PNG or JPEG picture"},
        {"a PNG named as a web page", Picture(png, "text/html"), "not a PNG or JPEG picture"},
        {"a broken PNG", Picture(png.substr(0, 60), "image/png"), "refused the ad server's picture"},
        {"a GIF", Picture("GIF89a\x01\x00\x01\x00\x00\x00\x00;", "image/gif"), "not a PNG or JPEG picture"},
        {"a body over the size limit", Picture(std::string(600 * 1024, 'x'), "image/png"), "larger than"},
    };
    for (const Case& c : cases) {
        // A server and a device for each case, so that no log line or waiting retry carries over
        // to the next.
        LocalHttpServer server(DesktopAdvertising::kPath, c.reply);
        AdDevice p(server.Address(), "US");
        p.StepFor(1);
        EXPECT_TRUE(p.log().Contains(c.logged)) << c.what;
        EXPECT_TRUE(p.log().Contains("Banner load failed")) << c.what;
        EXPECT_FALSE(p.log().Contains("Banner loaded.")) << c.what;
        ASSERT_NE(p.Banner(), nullptr);
        EXPECT_TRUE(p.Banner()->ShowingHouseBanner()) << c.what;
    }
}

// The other tests load this same picture under the default bound of 1024. Here the bound is 256,
// so the size alone decides.
TEST(Banner, APictureLargerThanTheBoundIsRefused) {
    LocalHttpServer server(DesktopAdvertising::kPath, Picture(ServedPicture()));
    // The served banner is 640 pixels wide.
    AdDevice p(server.Address(), "US", "player", nullptr, 256);
    p.StepFor(1);
    EXPECT_TRUE(p.log().Contains("refused the ad server's picture: the image is larger than allowed"));
    EXPECT_FALSE(p.log().Contains("Banner loaded."));
}

TEST(Consent, WhereConsentIsRequiredTheFormComesFirstAndTheBannerAfter) {
    LocalHttpServer server(DesktopAdvertising::kPath, Picture(ServedPicture()));
    AdDevice p(server.Address(), "DE");
    p.StepFor(2);
    EXPECT_EQ(p.consent->Status(), ConsentStatus::Required);
    ASSERT_NE(p.Form(), nullptr) << "the consent form is on screen";
    EXPECT_EQ(server.Count(), 0u) << "no ad is asked for before the player has answered";
    // The banner object exists while the question is open, but it shows nothing yet.
    EXPECT_EQ(p.Banner()->Shown(), nullptr);

    p.Press("AcceptButton");
    // The press only runs the button's handler; the four frames after it leave time for the form
    // to close and the ad to be fetched.
    p.StepFor(1);
    EXPECT_EQ(p.Form(), nullptr) << "the form closes on an answer and is not shown again";
    EXPECT_EQ(p.consent->Status(), ConsentStatus::Obtained);
    ASSERT_EQ(server.Count(), 1u);
    // npa asks for non-personalised ads, so accepting sends 0 and declining sends 1.
    EXPECT_EQ(server.Requests()[0].find("npa")->second, "0");
    EXPECT_TRUE(p.log().Contains("Banner loaded."));
    // The answer is checked in the file as well as in memory, because a restart has only the file
    // to go by.
    EXPECT_EQ(p.ConsentFile().value("choice", ""), "personalised");
}

TEST(Consent, ARefusalMeansNonPersonalisedRequestsNowAndAfterARestart) {
    LocalHttpServer server(DesktopAdvertising::kPath, Picture(ServedPicture()));
    // Held by the test itself, so the folder with the stored answer outlives the first device.
    auto data = std::make_shared<test::TempDir>();
    {
        // Lives in a block of its own: the first device is destroyed before the second opens the
        // same folder, as in a real restart.
        AdDevice p(server.Address(), "FR", "player", data);
        p.StepFor(1);
        p.Press("DeclineButton");
        p.StepFor(1);
        ASSERT_EQ(server.Count(), 1u);
        EXPECT_EQ(server.Requests()[0].find("npa")->second, "1");
        EXPECT_EQ(p.ConsentFile().value("choice", ""), "non-personalised");
        EXPECT_FALSE(p.consent->PersonalisedAdsAllowed());
    }
    // The next run reads the stored answer: no form, and the request is non-personalised at once.
    AdDevice again(server.Address(), "FR", "player", data);
    again.StepFor(1);
    EXPECT_EQ(again.Form(), nullptr);
    EXPECT_EQ(again.consent->Status(), ConsentStatus::Obtained);
    // Both runs ask the same server, so its count goes on from 1 to 2 and the second run's request
    // is at index 1.
    ASSERT_EQ(server.Count(), 2u);
    EXPECT_EQ(server.Requests()[1].find("npa")->second, "1");
}

TEST(Consent, ADamagedConsentFileIsLoggedAndThePlayerIsAskedAgain) {
    LocalHttpServer server(DesktopAdvertising::kPath, Picture(ServedPicture()));
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path()));
    // The closing brace is missing, so this is not valid JSON. It does contain a personalised
    // choice, which must not count as an answer. The file is written before the service is built,
    // so it is there whenever the service reads it.
    ASSERT_TRUE(FileIO::WriteAtomic(device.Data().File("consent.json"),
                                    "{\"deviceId\": 7, \"choice\": \"personalised\""));
    DesktopConsent consent(device, device.Data().File("consent.json"), "IT");
    bool updated = false;
    // The flag turns true only if the callback runs and brings no error, so one check covers both.
    // A damaged file is therefore not reported to the caller as a failure.
    consent.RequestConsentInfoUpdate({}, [&](ConsentError e) { updated = !e; });
    // This service is not a module of the device, so no frame runs it and the test pumps it by
    // hand.
    consent.Pump();
    EXPECT_TRUE(updated);
    EXPECT_TRUE(device.GetLog().Contains("is not a consent record; asking again"));
    EXPECT_EQ(consent.Status(), ConsentStatus::Required);
    EXPECT_TRUE(consent.AwaitingChoice());
    EXPECT_FALSE(consent.PersonalisedAdsAllowed());
}

// Both requests use the same service, region and debug geography; they differ only in the listed
// id, so the change of status can come from nothing else.
TEST(Consent, TheDebugGeographyAppliesOnlyToTheListedTestDevice) {
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path()));
    DesktopConsent consent(device, device.Data().File("consent.json"), "US");
    ConsentRequestParameters request;
    request.debugSettings.debugGeography = DebugGeography::EEA;
    request.debugSettings.testDeviceHashedIds = {"0000000000000000"};
    consent.RequestConsentInfoUpdate(request, {});
    consent.Pump();
    EXPECT_EQ(consent.Status(), ConsentStatus::NotRequired) << "another device's id";
    ASSERT_FALSE(consent.HashedDeviceId().empty());
    // The log line gives the id in the form the list expects, so a developer can copy it from
    // there.
    EXPECT_TRUE(device.GetLog().Contains("this device's test id is " + consent.HashedDeviceId()));
    // The id is asked from the service itself, because the test can't know it beforehand.
    request.debugSettings.testDeviceHashedIds = {consent.HashedDeviceId()};
    consent.RequestConsentInfoUpdate(request, {});
    consent.Pump();
    EXPECT_EQ(consent.Status(), ConsentStatus::Required);
    // An under-age tag keeps ads non-personalised whatever the region.
    DesktopConsent young(device, dir.Path() / "young.json", "US");
    ConsentRequestParameters youngRequest;
    youngRequest.tagForUnderAgeOfConsent = true;
    young.RequestConsentInfoUpdate(youngRequest, {});
    young.Pump();
    // Not required, yet not personalised either: PersonalisedAdsAllowed can't be worked out from
    // the status alone.
    EXPECT_EQ(young.Status(), ConsentStatus::NotRequired);
    EXPECT_FALSE(young.PersonalisedAdsAllowed());
}

TEST(Consent, TheRegionComesFromTheLocaleName) {
    struct Case {
        const char* locale;
        const char* region;
        bool asks;
    };
    // The region is the two letters after an underscore or a hyphen; an encoding after a dot or a
    // modifier after @ is left out. A name without a region of exactly two letters, such as C or
    // en_USA, gives an empty one, and an empty region asks for nothing.
    const Case cases[] = {{"de_DE.UTF-8", "DE", true},
                          {"en_GB", "GB", true},
                          {"fr_FR@euro", "FR", true},
                          {"nb-NO", "NO", true},
                          {"en_US.UTF-8", "US", false},
                          {"pt_BR", "BR", false},
                          {"C", "", false},
                          {"POSIX", "", false},
                          {"en_USA", "", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ConsentRegion::OfLocaleName(c.locale), c.region) << c.locale;
        // Feeds the region found straight into the rule, so the whole way from locale name to
        // question is tested.
        EXPECT_EQ(ConsentRegion::RequiresConsent(ConsentRegion::OfLocaleName(c.locale)), c.asks) << c.locale;
    }
}

TEST(Consent, EachDeviceAsksAndAnswersForItselfAlone) {
    LocalHttpServer server(DesktopAdvertising::kPath, Picture(ServedPicture()));
    AdDevice host(server.Address(), "US", "host");
    AdDevice visitor(server.Address(), "NL", "visitor");
    // Eight frames each, 2 s, taken in turns in one process, so that state shared between the
    // devices by mistake would show up in the checks.
    for (int i = 0; i < 8; ++i) {
        host.Step();
        visitor.Step();
    }
    EXPECT_EQ(host.Form(), nullptr);
    EXPECT_NE(visitor.Form(), nullptr);
    EXPECT_TRUE(host.log().Contains("Banner loaded."));
    // Checked before the press: the host's banner has loaded by now, and the visitor's must still
    // be waiting for an answer.
    EXPECT_FALSE(visitor.log().Contains("Banner loaded."));
    visitor.Press("DeclineButton");
    visitor.StepFor(1);
    EXPECT_TRUE(visitor.log().Contains("Banner loaded."));
    // Read after the visitor has declined, since only then could the refusal have reached the
    // host.
    EXPECT_TRUE(host.consent->PersonalisedAdsAllowed()) << "the visitor's refusal is its own";
    EXPECT_FALSE(visitor.consent->PersonalisedAdsAllowed());
}

// A consent service that keeps consent required, to follow the flow's steps.
class StubbornConsent : public ConsentService {
public:
    // A form that nobody answers: it reports its own dismissal without an error, while Status()
    // stays at Required.
    struct Form : ConsentForm {
        // Borrowed, not owned: the service has to outlive the forms it hands out.
        StubbornConsent* owner;
        explicit Form(StubbornConsent* o) : owner(o) {}
        void Show(std::function<void(ConsentError)> done) override {
            ++owner->shown;
            // Queued and not called here, so the dismissal arrives with a later Pump and not from
            // inside Show.
            owner->queued.push_back([done] { done(std::nullopt); });
        }
    };
    int shown = 0;
    // Empty means that the step succeeds; a test sets one of them to make the update or the load
    // fail.
    ConsentError updateError, loadError;
    std::vector<std::function<void()>> queued;

    void RequestConsentInfoUpdate(const ConsentRequestParameters&,
                                  std::function<void(ConsentError)> f) override {
        // The error is read through this when the callback runs, not when the request is made, so
        // a value set in between still counts.
        queued.push_back([this, f] { f(updateError); });
    }
    bool IsConsentFormAvailable() const override { return true; }
    ConsentStatus Status() const override { return ConsentStatus::Required; }
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, ConsentError)> f) override {
        // A failed load passes a null form together with its error; a successful one passes a new
        // form each time.
        queued.push_back([this, f] { f(loadError ? nullptr : std::make_shared<Form>(this), loadError); });
    }
    bool AwaitingChoice() const override { return true; }
    bool PersonalisedAdsAllowed() const override { return false; }
    // Runs only what was queued before the call. Callbacks queue further work as they run, and
    // adding to the vector being looped over would invalidate the loop; taking the queue aside
    // avoids that and moves the flow on by one step per pump.
    void Pump() override {
        auto due = std::move(queued);
        // A moved-from vector is valid but its content is not specified, so it is emptied
        // explicitly.
        queued.clear();
        for (auto& f : due)
            f();
    }
};

// Never calls back after Initialize and creates no banners, so the test sees the consent flow
// alone.
class NoAds : public AdvertisingService {
public:
    void Initialize(std::function<void()>) override {}
    std::shared_ptr<BannerView> CreateBanner(const std::string&, AdSize, AdPosition) override {
        return nullptr;
    }
    void Pump() override {}
};

TEST(Consent, AFormDismissedWhileConsentIsStillRequiredIsShownAgainAndErrorsStopTheFlow) {
    struct Case {
        ConsentError updateError, loadError;
        // Tells a flow that repeats from one that stopped: an error in the update or the load must
        // leave the count at 0.
        int shownAfterFiveFrames;
        const char* logged;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 2, nullptr}, // shown, dismissed, loaded and shown again...
        {"offline", std::nullopt, 0, "consent: offline"},
        {std::nullopt, "no form", 0, "consent: no form"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        Device device(test::QuietOptions(dir.Path()));
        Device::Scope scope(device);
        auto stub = std::make_unique<StubbornConsent>();
        StubbornConsent* consent = stub.get();
        // Both errors are set before Begin starts the flow, so its first request already meets
        // them.
        consent->updateError = c.updateError;
        consent->loadError = c.loadError;
        device.AddModule<AdServices>(std::move(stub), std::make_unique<NoAds>());
        auto* gdpr = device.CreateObject("Consent")->AddComponent<GDPR>();
        gdpr->Begin();
        // Without errors, frame 1 delivers the update and frame 2 the form, which is shown. Frame
        // 3 brings its dismissal, frame 4 the second form and frame 5 that one's dismissal, so the
        // count is 2.
        for (int i = 0; i < 5; ++i)
            device.Step(0.1f);
        // Update, load, show; then each dismissal loads and shows once more, one step each.
        EXPECT_EQ(consent->shown, c.shownAfterFiveFrames);
        // The case without errors has no log line to look for.
        if (c.logged) {
            EXPECT_TRUE(device.GetLog().Contains(c.logged));
        }
    }
}

} // namespace
} // namespace bramble
