/*
 * Checks the two halves of the daily shop's badge: fetching the date from a time service, and
 * showing the badge until the shop is opened on that UTC day. The first tests run
 * OnlineDateRequest alone against a scripted local server and look at its result, attempts and log
 * lines. The DailyShop fixture then points a whole game's handler at such a server and watches the
 * badge on the player's screen. If no answer comes, the device clock decides instead. Requests
 * take real time, so the helpers poll and sleep.
 */
#include "economy/DailyShopHandler.h"
#include "economy/OnlineDateRequest.h"
#include "player/DailyShopScreen.h"
#include "support/GameScenario.h"
#include "support/LocalHttpServer.h"
#include <gtest/gtest.h>
#include <thread>

namespace bramble {
namespace {

using namespace std::chrono;
using TimePoint = UtcDate::TimePoint;

TimePoint At(int y, unsigned m, unsigned d, int h = 12, int mi = 0, int s = 0) {
    return TimePoint{sys_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}

// A time service on 127.0.0.1 that answers each request with the next scripted reply.
class TimeService : public test::LocalHttpServer {
public:
    TimeService() : LocalHttpServer(OnlineDateRequest::kPath, Date("2025-03-10T12:00:00+00:00")) {}

    static Reply Date(std::string datetime) {
        return [datetime](httplib::Response& res) {
            res.set_content("{\"abbreviation\":\"UTC\",\"datetime\":\"" + datetime + "\",\"timezone\":\"Etc/UTC\"}",
                            "application/json");
        };
    }
    static Reply Body(std::string body) {
        return [body](httplib::Response& res) { res.set_content(body, "application/json"); };
    }
    static Reply Status(int status) {
        return [status](httplib::Response& res) { res.status = status; };
    }
    // Sends the headers, then drops the connection.
    static Reply Drop() {
        return [](httplib::Response& res) {
            // Promises 200 bytes, but the provider returns false at once, which makes httplib cut
            // the transfer. The client meets a broken connection, not a bad body.
            res.set_content_provider(200, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        };
    }
};

OnlineDateRequest::Bounds Around(TimePoint now) {
    return {now, std::nullopt};
}

// Runs a request to its end.
std::optional<TimePoint> Ask(OnlineDateRequest& r) {
    // At most 3000 waits of 10 ms, about 30 seconds. A request still running after that fails the
    // check, and its result is returned as it stands.
    for (int i = 0; i < 3000 && !r.Done(); ++i)
        std::this_thread::sleep_for(milliseconds{10});
    EXPECT_TRUE(r.Done());
    return r.Result();
}

// Shortens the pause after a dropped connection from its default of about one second to 10 ms, so
// tests with failed attempts stay quick.
OnlineDateRequest::Options Quick(const std::string& address) {
    OnlineDateRequest::Options o;
    o.baseAddress = address;
    o.pauseAfterError = milliseconds{10};
    return o;
}

TEST(OnlineDate, AnAnswerIsReadAsAnInstantInUtc) {
    TimeService service;
    // The offset of one hour is taken off and the fraction is kept: 12:30:15.25 at +01:00 is
    // 11:30:15.25 in UTC.
    service.Script({TimeService::Date("2025-03-10T12:30:15.250000+01:00")});
    OnlineDateRequest r(Quick(service.Address()), Around(At(2025, 3, 10)));
    auto t = Ask(r);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, At(2025, 3, 10, 11, 30, 15) + milliseconds{250});
    EXPECT_EQ(r.AttemptsMade(), 1);
}

TEST(OnlineDate, AnErrorStatusIsRetriedAtOnceAndADroppedConnectionAfterThePause) {
    TimeService service;
    // A long pause makes "at once" and "after the pause" far apart, whatever the load.
    OnlineDateRequest::Options o = Quick(service.Address());
    o.pauseAfterError = milliseconds{3000};
    service.Script({TimeService::Status(503), TimeService::Drop(), TimeService::Date("2025-03-10T08:00:00Z")});
    OnlineDateRequest r(o, Around(At(2025, 3, 10)));
    auto t = Ask(r);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, At(2025, 3, 10, 8));
    auto times = service.Times();
    ASSERT_EQ(times.size(), 3u);
    EXPECT_LT(times[1] - times[0], milliseconds{2000}) << "a bad status is retried without the pause";
    // The 100 ms below the 3000 ms pause allow for the times being taken at the server and not
    // where the pause runs.
    EXPECT_GE(times[2] - times[1], milliseconds{2900}) << "a dropped connection waits the pause";
}

TEST(OnlineDate, ADroppedConnectionWaitsOneSecond) {
    TimeService service;
    OnlineDateRequest::Options o;
    o.baseAddress = service.Address();
    service.Script({TimeService::Drop(), TimeService::Date("2025-03-10T08:00:00Z")});
    OnlineDateRequest r(o, Around(At(2025, 3, 10)));
    ASSERT_TRUE(Ask(r));
    auto times = service.Times();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], milliseconds{950});
}

TEST(OnlineDate, AnswersThatAreNotASaneDateCountAsFailedAttempts) {
    TimePoint now = At(2025, 3, 10);
    struct Case {
        const char* what;
        TimeService::Reply reply;
        std::optional<UtcDate::Days> lastShopCheck;
        const char* logged;
    };
    // The device clock stands at noon on 10 March 2025, and each reply breaks one rule: size,
    // form, a real calendar day, not before 2020, not far ahead of the device, not days before the
    // last opening. The last field is the part of the log line that names the broken rule.
    std::vector<Case> cases{
        {"a 1 MiB body", TimeService::Body(std::string(size_t(1) << 20, ' ')), {}, "larger than 4096 bytes"},
        {"not JSON", TimeService::Body("<html>busy</html>"), {}, "not a JSON object"},
        {"no datetime", TimeService::Body("{\"unixtime\":1741600000}"), {}, "no \"datetime\""},
        {"nonsense date", TimeService::Date("yesterday-ish"), {}, "not an ISO 8601"},
        {"impossible date", TimeService::Date("2025-02-30T10:00:00Z"), {}, "not an ISO 8601"},
        {"before 2020", TimeService::Date("1999-12-31T23:59:59Z"), {}, "before 2020"},
        {"years ahead", TimeService::Date("2031-01-01T00:00:00Z"), {}, "ahead of the device"},
        {"days before the last opening", TimeService::Date("2025-03-07T10:00:00Z"),
         UtcDate::DayOf(At(2025, 3, 10)), "before the shop was last opened"},
    };
    TimeService service;
    for (Case& c : cases) {
        // One scripted reply has to serve all three attempts; if a good date followed it, the
        // request would succeed on the second and the count would be 2.
        service.Script({c.reply});
        OnlineDateRequest r(Quick(service.Address()), {now, c.lastShopCheck});
        EXPECT_FALSE(Ask(r)) << c.what;
        EXPECT_EQ(r.AttemptsMade(), 3) << c.what;
        auto lines = r.TakeLogLines();
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_NE(lines.front().find(c.logged), std::string::npos) << c.what << ": " << lines.front();
    }
    // The day before the last opening is still fine (a device clock a little ahead set it).
    service.Script({TimeService::Date("2025-03-09T10:00:00Z")});
    // 9 March is one day before the last opening and passes, while 7 March, three days before it,
    // was refused above.
    OnlineDateRequest r(Quick(service.Address()), {now, UtcDate::DayOf(At(2025, 3, 10))});
    EXPECT_TRUE(Ask(r));
}

TEST(OnlineDate, AnAnswerTooSlowIsAFailedAttempt) {
    TimeService service;
    // The body is a good date, so only its lateness can fail it: 1500 ms against a limit of 300.
    // With one attempt allowed, the first timeout ends the request.
    service.Script({[](httplib::Response& res) {
        std::this_thread::sleep_for(milliseconds{1500});
        res.set_content("{\"datetime\":\"2025-03-10T08:00:00Z\"}", "application/json");
    }});
    OnlineDateRequest::Options o = Quick(service.Address());
    o.attempts = 1;
    o.attemptTimeout = milliseconds{300};
    OnlineDateRequest r(o, Around(At(2025, 3, 10)));
    EXPECT_FALSE(Ask(r));
}

TEST(OnlineDate, SettingsGiveThePlainHttpAddress) {
    Log log;
    EXPECT_EQ(DailyShopHandler::ParseTimeServiceAddress(R"({"timeServiceAddress":"http://time.example:8080"})", log),
              "http://time.example:8080");
    // Another scheme, a path with a query, a value that is not a string, a missing key and a root
    // that is not an object each fall back to the default address.
    for (const char* bad : {R"({"timeServiceAddress":"file:///etc/passwd"})",
                            R"({"timeServiceAddress":"http://a/b?c"})", R"({"timeServiceAddress":7})", "{}", "[]"})
        EXPECT_EQ(DailyShopHandler::ParseTimeServiceAddress(bad, log), DailyShopHandler::kDefaultTimeService) << bad;
}

// The badge in the game, with the time service the test runs.
struct DailyShop : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<test::GameDevice> game;
    DailyShopHandler* shop = nullptr;

    // The handler is fetched after Start and redirected before UntilPlaying steps the game on, so
    // the date request goes to the test's server with the test's pause. The pointer belongs to the
    // running game and has to be fetched anew on each restart.
    void Play(TimePoint deviceClock, const std::string& address, milliseconds pause = milliseconds{1000}) {
        game.reset();
        game = std::make_unique<test::GameDevice>(dir.Path());
        (*game)->GetClock().SetFixed(deviceClock);
        game->Start();
        shop = (*game)->GetInstance<DailyShopHandler>();
        ASSERT_NE(shop, nullptr);
        shop->timeServiceAddress = address;
        shop->requestOptions.pauseAfterError = pause;
        ASSERT_TRUE(game->UntilPlaying());
    }
    // Steps frames until the online answer (or the fall-back) has been applied.
    bool UntilInitialized() {
        // Up to 2000 rounds of one frame and 5 ms of sleep, so at least 10 seconds. The sleep
        // gives the request real time to finish, which frames alone could race past.
        for (int i = 0; i < 2000 && !shop->Initialized(); ++i) {
            game->Step(1);
            std::this_thread::sleep_for(milliseconds{5});
        }
        return shop->Initialized();
    }
    GameObject* Badge() { return game->Player()->GetComponent<DailyShopScreen>()->DailyShopNotification.Get(); }
};

TEST_F(DailyShop, OpeningTheShopHidesTheBadgeUntilTheNextUtcDay) {
    TimeService service;
    service.Script({TimeService::Date("2025-03-10T12:00:00Z")});
    Play(At(2025, 3, 10), service.Address());
    ASSERT_TRUE(UntilInitialized());
    EXPECT_TRUE(Badge()->ActiveSelf()) << "never opened";
    game->With([&] { shop->OnPlayerCheckShop(); });
    EXPECT_FALSE(Badge()->ActiveSelf());
    EXPECT_EQ((*game)->Prefs().GetString(DailyShopHandler::kLastCheckKey), "20250310");

    // Two seconds before midnight: the 3 seconds added below bring the clock to 00:00:01 on the
    // 11th, while the stored day is still the 10th.
    Play(At(2025, 3, 10, 23, 59, 58), service.Address());
    ASSERT_TRUE(UntilInitialized());
    EXPECT_FALSE(Badge()->ActiveSelf()) << "same UTC day after a restart";
    // Midnight passes while the game runs (the timer counts real time, even at time scale 0).
    (*game)->GetTime().timeScale = 0;
    (*game)->GetClock().Advance(seconds{3});
    game->Step(70);
    EXPECT_TRUE(Badge()->ActiveSelf()) << "a new day without a restart";
}

TEST_F(DailyShop, WithoutTheServiceTheDeviceClockDecidesAfterThreeAttempts) {
    std::string address;
    {
        // Started only to obtain an address and gone at the end of the block, so nothing of the
        // test's listens there when the game asks.
        TimeService gone;
        address = gone.Address();
    }
    {
        test::GameDevice seed(dir.Path());
        // Marks the shop as opened on the 10th, the day the device clock shows, so the badge must
        // be hidden once that clock decides.
        seed->Prefs().SetString(DailyShopHandler::kLastCheckKey, "20250310");
        ASSERT_TRUE(seed->Prefs().Flush());
    }
    Play(At(2025, 3, 10, 9), address);
    ASSERT_TRUE(UntilInitialized());
    EXPECT_TRUE((*game)->GetLog().Contains("attempt 3 of 3 refused")) << "three attempts were made";
    EXPECT_TRUE((*game)->GetLog().Contains("the device clock decides"));
    EXPECT_FALSE(Badge()->ActiveSelf()) << "the device clock says the shop was opened today";
}

TEST_F(DailyShop, TheFrameNeverWaitsForTheService) {
    TimeService service;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    service.Script({[&](httplib::Response& res) {
        std::unique_lock lock(m);
        cv.wait_for(lock, seconds{20}, [&] { return release; });
        res.set_content("{\"datetime\":\"2025-03-11T09:00:00Z\"}", "application/json");
    }});
    {
        test::GameDevice seed(dir.Path());
        seed->Prefs().SetString(DailyShopHandler::kLastCheckKey, "20250310");
        ASSERT_TRUE(seed->Prefs().Flush());
    }
    // The device's clock is a day behind the service.
    Play(At(2025, 3, 10, 9), service.Address());
    for (int i = 0; i < 120; ++i)
        game->Step(1);
    EXPECT_TRUE(shop->RequestRunning()) << "120 frames ran while the service held its answer";
    EXPECT_FALSE(shop->Initialized());
    EXPECT_FALSE(Badge()->ActiveSelf()) << "meanwhile the device clock's day applies";
    {
        // The flag is set under the same lock the waiting reply checks it with, so the wake-up
        // cannot slip in between its check and its sleep.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(UntilInitialized());
    EXPECT_TRUE(Badge()->ActiveSelf()) << "the service's date decides once it answers";
    // The device clock still shows the 10th, the day already opened, so a refresh that went by it
    // would hide the badge again.
    game->Step(120);
    EXPECT_TRUE(Badge()->ActiveSelf()) << "and the next refresh is the service's next midnight";
}

} // namespace
} // namespace bramble
