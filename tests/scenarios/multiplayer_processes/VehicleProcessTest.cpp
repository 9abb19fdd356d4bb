/*
 * Runs a host and a visitor as two game processes joined through a relay, and checks that a car
 * bought and driven by the visitor shows up, moves and empties on the host too. Each check reads a
 * state dump: CarsIn turns the file into SeenCars, and CarsNow takes such a snapshot from a
 * running process. The visitor follows a step script that pauses at flag files, and the test
 * raises each flag only after seeing the state that stage needs. In the other direction, lines in
 * the visitor's log tell the test how far the script has come.
 */
#include "support/GameProcesses.h"
#include <array>
#include <nlohmann/json.hpp>

namespace bramble::test {
namespace {

// What a --dump-state file says about the bought cars: where each stands and which roles sit in
// it; and the money of the device's own player.
struct SeenCars {
    struct Car {
        float x = 0, y = 0, z = 0;
        std::vector<int> seated;
    };
    std::vector<Car> cars;
    std::string ownMoney;
    std::vector<std::array<float, 3>> visitorsOnFoot; // players of the visitor role at the root
};

// Gives nullopt for a dump that does not parse or whose scene is not InGame, so a polling caller
// can treat it as not ready yet and try again.
std::optional<SeenCars> CarsIn(const std::filesystem::path& p) {
    // The last argument turns exceptions off: broken text yields a discarded value, which the
    // is_object check below turns away.
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object() || j.value("scene", "") != "InGame") return std::nullopt;
    SeenCars seen;
    // Held in a std::function because the lambda calls itself. It searches all depths below an
    // object, so a player counts as seated however deep in the car it hangs.
    std::function<void(const nlohmann::json&, std::vector<int>&)> riders = [&](const nlohmann::json& o,
                                                                             std::vector<int>& out) {
        for (const auto& child : o["children"]) {
            if (child.value("tag", "") == "Player")
                for (const auto& c : child["components"])
                    if (c.value("type", "") == "RoleVisualScript") out.push_back(std::stoi(c["fields"].value("Role", "-1")));
            riders(child, out);
        }
    };
    for (const auto& o : j["objects"]) {
        for (const auto& c : o["components"]) {
            std::string type = c.value("type", "");
            // Of the player handlers on root objects, the enabled one is taken as this device's
            // own; the money stays text, as the dump has it.
            if (type == "PlayerHandler" && c.value("enabled", false)) seen.ownMoney = c["fields"].value("Money", "");
            // Only root objects reach this loop, so a visitor parented under a car is not counted
            // as on foot; riders finds that one instead.
            if (type == "RoleVisualScript" && c["fields"].value("Role", "") == "1")
                seen.visitorsOnFoot.push_back(
                    {o["position"].value("x", 0.0f), o["position"].value("y", 0.0f), o["position"].value("z", 0.0f)});
        }
        if (o.value("name", "") != "Roadster(Clone)") continue;
        SeenCars::Car car;
        car.x = o["position"].value("x", 0.0f);
        car.y = o["position"].value("y", 0.0f);
        car.z = o["position"].value("z", 0.0f);
        riders(o, car.seated);
        seen.cars.push_back(car);
    }
    return seen;
}

class VehicleProcessTest : public GameProcessTest {
protected:
    std::optional<SeenCars> CarsNow(ChildProcess& game, const std::string& name) {
        return SnapshotNow(game, name, &CarsIn);
    }
};

// A visitor in its own process buys the car at the store's vehicle pedestal (the host creates it
// for everyone), gets in through its prompt and drives it; the host's process sees the car move
// with the visitor in it and then the visitor getting out, and the host's money is untouched.
TEST_F(VehicleProcessTest, AVisitorBuysAndDrivesACarAndTheHostSeesItDriven) {
    StartRelay();
    // The visitor brings money of its own (it is kept per device).
    std::filesystem::create_directories(dir.Path() / "visitor");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // visitor's process starts and reads its money.
    std::ofstream(dir.Path() / "visitor" / "prefs.json") << R"({"Money": {"string": "5000"}})";
    // The script blocks on three flags: go before buying, bought-seen before getting in, and
    // seen-driving before leaving. The car therefore cannot be boarded before the host was seen
    // with it empty, nor left before it was seen occupied.
    std::string script = Script("visitor", "wait-file " + Flag("go") + "\n"
                                           "beside StorePedestal9 0.9\n"
                                           "frames 20\n"
                                           "interact           # the purchase panel's button\n"
                                           "wait-file " + Flag("bought-seen") + "\n"
                                           "beside Roadster(Clone)\n"
                                           "frames 20\n"
                                           "interact           # the car's panel: get in\n"
                                           "frames 30\n"
                                           "hold 150 w\n"
                                           "hold 30\n"
                                           "wait-file " + Flag("seen-driving") + "\n"
                                           "leave\n"
                                           "frames 30\n");
    auto host = StartGame("host", {"--host", "--relay", relayAddress});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress, "--build-script", script});
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("build script: started") != std::string::npos; }, 30000))
        << Log("visitor");
    // Taken while the visitor still waits for go, so this snapshot is from before the purchase.
    auto before = CarsNow(*host, "host");
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->cars.empty());
    ASSERT_FALSE(before->ownMoney.empty());

    Raise("go");
    std::optional<SeenCars> bought;
    ASSERT_TRUE(WaitFor(
        [&] {
            // The last snapshot outlives the wait: its car position is the starting point for the
            // driven distance measured later.
            bought = CarsNow(*host, "host");
            return bought && bought->cars.size() == 1;
        },
        30000))
        << "the host created the car the visitor bought\n" << Log("host") << Log("visitor");
    EXPECT_TRUE(bought->cars[0].seated.empty());
    Raise("bought-seen");
    // The hold without a key is the last step before the seen-driving flag, so from here the
    // visitor stays in the car while the two processes are compared.
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("(hold 30) done") != std::string::npos; }, 60000))
        << Log("visitor");
    // The car where the visitor has it, with the visitor in it, on the host.
    std::optional<SeenCars> onHost, onVisitor;
    // The two dumps are taken one after the other and the host's copy may lag, so the comparison
    // is retried and allows a small gap. Offsets of 0.2 in x and 0.1 in z give about 0.22 and
    // pass; height is not compared.
    auto sameCar = [&] {
        onVisitor = CarsNow(*visitor, "visitor");
        onHost = CarsNow(*host, "host");
        if (!onHost || !onVisitor || onHost->cars.size() != 1 || onVisitor->cars.size() != 1) return false;
        const auto &a = onHost->cars[0], &b = onVisitor->cars[0];
        return std::hypot(a.x - b.x, a.z - b.z) < 0.3f;
    };
    ASSERT_TRUE(WaitFor(sameCar, 20000)) << "the host sees one car where the driver has it\n" << Log("host");
    ASSERT_EQ(onHost->cars.size(), 1u);
    // Comparing the whole list also fails on a second rider or on the same player found twice.
    EXPECT_EQ(onHost->cars[0].seated, std::vector<int>{1}) << "with the visitor in it";
    EXPECT_GT(std::hypot(onHost->cars[0].x - bought->cars[0].x, onHost->cars[0].z - bought->cars[0].z), 8.0f)
        << "the host saw it driven away from where it was bought";
    EXPECT_EQ(Log("host").find("no authority over it"), std::string::npos) << Log("host");

    Raise("seen-driving");
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("build script: finished") != std::string::npos; }, 30000))
        << Log("visitor");
    EXPECT_EQ(Log("visitor").find(") refused:"), std::string::npos) << "every step was carried out\n" << Log("visitor");
    ASSERT_TRUE(WaitFor(
        [&] {
            onHost = CarsNow(*host, "host");
            return onHost && onHost->cars.size() == 1 && onHost->cars[0].seated.empty();
        },
        20000))
        << "the host sees the visitor get out\n" << Log("host");
    // On foot beside the car on the host, once the visitor's last moves have arrived.
    const SeenCars::Car car = onHost->cars[0];
    // Starts huge so that the check after the wait fails if the host never shows exactly one
    // visitor on foot. The wait's own result is not used; the last measured distance decides.
    float apart = 1e9f;
    WaitFor(
        [&] {
            onHost = CarsNow(*host, "host");
            if (!onHost || onHost->visitorsOnFoot.size() != 1) return false;
            const auto& p = onHost->visitorsOnFoot[0];
            apart = std::hypot(p[0] - car.x, p[2] - car.z);
            return apart < 8.0f;
        },
        15000);
    // The car has gone more than 8 from where it was bought, so a visitor left behind there would
    // be about a whole drive away.
    EXPECT_LT(apart, 8.0f) << "the visitor stands beside the car, on foot, not where the drive began";
    EXPECT_EQ(onHost->ownMoney, before->ownMoney) << "the host paid nothing";
    auto paid = CarsNow(*visitor, "visitor");
    ASSERT_TRUE(paid);
    EXPECT_LT(std::stod(paid->ownMoney), 5000.0) << "the visitor paid on its own device";

    // Stop returns the exit code, or 128 plus the signal number if a signal ended the process.
    // Dying of SIGTERM would give 143, so 0 means the game handled the signal and exited by
    // itself.
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

} // namespace
} // namespace bramble::test
