/*
 * Checks when objects, components, scenes and modules come to life, tick and go away. Small
 * recording components are put on objects of a test device, the device is stepped by chosen times,
 * and the journal or counters show which hooks ran and in what order. Much of it turns on timing:
 * some effects happen inside the call, such as create and enable on an active object, while others
 * wait for the next step, such as destruction and a requested scene load.
 */
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// Records every hook it sees into a shared journal.
class Recorder : public Component {
public:
    // The journal is borrowed and must outlive the component, since disable and destroy are
    // written to it too. A tag tells several recorders in one journal apart.
    explicit Recorder(std::vector<std::string>* journal, std::string tag = "")
        : journal_(journal), tag_(std::move(tag)) {}
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnFirstFrame() override { Note("first"); }
    void OnPhysicsTick() override { Note("physics"); }
    void OnFrame() override { Note("frame"); }
    void OnLateTick() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

private:
    // Without a tag the entry is the bare hook name; with the tag child, a destroy reads
    // child:destroy.
    void Note(const char* what) { journal_->push_back(tag_.empty() ? what : tag_ + ":" + what); }
    std::vector<std::string>* journal_;
    std::string tag_;
};

// Its count shows whether frame ticks arrive, and it also serves as a plain component type to look
// up.
class Counter : public Component {
public:
    void OnFrame() override { ++frames; }
    int frames = 0;
};

struct LifecycleTest : ::testing::Test {
    std::vector<std::string> journal; // outlives the device, whose shutdown still reports
    // The folder is declared before the device so that it still exists while the device shuts
    // down.
    test::TempDir dir;
    Device device{test::QuietOptions(dir.Path())};
    Device::Scope scope{device};
};

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
    GameObject* g = device.CreateObject("A");
    g->AddComponent<Recorder>(&journal);
    // Create and enable run inside AddComponent, before any step. The first-frame hook waits for
    // the device to step.
    EXPECT_EQ(journal, (std::vector<std::string>{"create", "enable"}));
    journal.clear();
    device.Step(0.02f); // exactly one physics tick
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "physics", "frame", "late"}));
    journal.clear();
    // Half a tick of game time is too little for physics. The first-frame hook must not show up
    // again either.
    device.Step(0.01f); // no physics tick this frame
    EXPECT_EQ(journal, (std::vector<std::string>{"frame", "late"}));
}

TEST_F(LifecycleTest, PhysicsTicksFollowGameTime) {
    auto* g = device.CreateObject("A");
    g->AddComponent<Recorder>(&journal);
    device.Step(0.1f);
    // A tick lasts 0.02 s, so 0.1 s of game time holds five.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "physics"), 5);
    journal.clear();
    // With a time scale of 0 no game time passes, so physics stops while the frame hook still runs
    // once.
    device.GetTime().timeScale = 0;
    device.Step(0.1f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "physics"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "frame"), 1);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    GameObject* g = device.CreateObject("A");
    GameObject* child = device.CreateObject("Child", &g->transform());
    child->AddComponent<Recorder>(&journal, "child");
    g->AddComponent<Recorder>(&journal, "parent");
    // These references follow the lifetime of their objects and turn false when the object is
    // gone, where a raw pointer would dangle.
    Ref<GameObject> ref(g), childRef(child);
    device.Step(1 / 60.f);
    // Clearing drops the startup entries, so what is found below stems from the destruction.
    journal.clear();

    device.Destroy(g);
    EXPECT_TRUE(ref);                     // still there this frame
    EXPECT_EQ(device.Find("A"), nullptr); // but no longer found
    device.Step(1 / 60.f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    auto disable = std::find(journal.begin(), journal.end(), "parent:disable");
    auto destroy = std::find(journal.begin(), journal.end(), "parent:destroy");
    ASSERT_NE(disable, journal.end());
    ASSERT_NE(destroy, journal.end());
    EXPECT_LT(disable, destroy);
    // Only the parent was passed to Destroy; the child goes with it, which is also why no object
    // remains.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "child:destroy"), journal.end());
    EXPECT_EQ(device.ObjectCount(), 0u);
}

TEST_F(LifecycleTest, InactiveObjectsGetNoTicksAndCreateWaitsForActivation) {
    GameObject* parent = device.CreateObject("P");
    GameObject* child = device.CreateObject("C", &parent->transform());
    // The parent is switched off before the recorder is added, so create has to wait. The child's
    // own flag stays true and only its state in the hierarchy is false.
    parent->SetActive(false);
    child->AddComponent<Recorder>(&journal);
    EXPECT_TRUE(journal.empty());
    device.Step(0.02f);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());

    parent->SetActive(true);
    // Activation runs both waiting hooks inside SetActive. The first-frame hook still comes with
    // the next step.
    EXPECT_EQ(journal, (std::vector<std::string>{"create", "enable"}));
    journal.clear();
    device.Step(0.02f);
    EXPECT_EQ(journal.front(), "first");
    journal.clear();
    parent->SetActive(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"disable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameTicks) {
    auto* c = device.CreateObject("A")->AddComponent<Counter>();
    device.Step(0.016f);
    c->SetEnabled(false);
    device.Step(0.016f);
    device.Step(0.016f);
    // Three steps have run but only the first counts. Enabling again resumes from 1 and does not
    // make up for the missed frames.
    EXPECT_EQ(c->frames, 1);
    c->SetEnabled(true);
    device.Step(0.016f);
    EXPECT_EQ(c->frames, 2);
}

// A template's components all exist before the first OnCreate runs.
class SeesSibling : public Component {
public:
    void OnCreate() override;
    bool sawCounter = false;
};
void SeesSibling::OnCreate() {
    // The lookup finds a Counter only if it is already attached when this hook runs.
    sawCounter = GetComponent<Counter>() != nullptr;
}

TEST_F(LifecycleTest, TemplateComponentsAreAllThereBeforeCreate) {
    device.Content().RegisterTemplate("Thing", [](GameObject& root) {
        // SeesSibling is added before Counter on purpose: if its create hook ran inside
        // AddComponent, the lookup would find nothing.
        root.AddComponent<SeesSibling>();
        root.AddComponent<Counter>();
        GameObject* c = root.device().CreateObject("Part", &root.transform());
        c->transform().SetLocalPosition({0, 1, 0});
    });
    GameObject* g = device.Instantiate("Thing", {5, 0, 0}, Quaternion::Identity());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Name(), "Thing(Clone)");
    EXPECT_TRUE(g->GetComponent<SeesSibling>()->sawCounter);
    // Part sits at (0, 1, 0) under a root placed at (5, 0, 0), so its world position is (5, 1, 0).
    EXPECT_EQ(g->transform().Find("Part")->Position(), Vector3(5, 1, 0));
    // An unknown name yields null and a log entry.
    EXPECT_EQ(device.Instantiate("Nope"), nullptr);
    EXPECT_TRUE(device.GetLog().Contains("no object template named \"Nope\""));
}

TEST_F(LifecycleTest, ComponentsAddedDuringATickStartNextFrame) {
    class Spawner : public Component {
    public:
        void OnFrame() override {
            // The guard limits it to one new object, so the counter seen in the second frame is
            // the one made in the first.
            if (!spawned) spawned = gameObject().device().CreateObject("New")->AddComponent<Counter>();
        }
        Counter* spawned = nullptr;
    };
    auto* s = device.CreateObject("S")->AddComponent<Spawner>();
    device.Step(0.016f);
    ASSERT_NE(s->spawned, nullptr);
    // The new component exists but must not tick in the frame that created it. Its first tick
    // comes with the following step.
    EXPECT_EQ(s->spawned->frames, 0);
    device.Step(0.016f);
    EXPECT_EQ(s->spawned->frames, 1);
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentObjectsOnly) {
    device.Content().RegisterScene("One", [](Device& d) { d.CreateObject("FromOne"); });
    device.Content().RegisterScene("Two", [](Device& d) { d.CreateObject("FromTwo"); });
    ASSERT_TRUE(device.LoadSceneNow("One"));
    GameObject* keep = device.CreateObject("Keeper");
    device.DontDestroyOnLoad(keep);
    // LoadScene only requests the change, unlike LoadSceneNow above, so objects of the old scene
    // can still be found until the step.
    device.LoadScene("Two");
    EXPECT_NE(device.Find("FromOne"), nullptr); // deferred to the end of the frame
    device.Step(0.016f);
    EXPECT_EQ(device.Find("FromOne"), nullptr);
    EXPECT_NE(device.Find("FromTwo"), nullptr);
    EXPECT_NE(device.Find("Keeper"), nullptr);
    EXPECT_EQ(device.ActiveScene(), "Two");
}

TEST_F(LifecycleTest, SingleInstancesAreForgottenWithTheirComponent) {
    auto* c = device.CreateObject("A")->AddComponent<Counter>();
    device.SetInstance<Counter>(c);
    EXPECT_EQ(device.GetInstance<Counter>(), c);
    device.Destroy(&c->gameObject());
    device.Step(0.016f);
    // The registered pointer must be cleared along with the component, or this lookup would return
    // a dangling address.
    EXPECT_EQ(device.GetInstance<Counter>(), nullptr);
}

TEST_F(LifecycleTest, FindByNameAndPath) {
    GameObject* a = device.CreateObject("Canvas");
    GameObject* b = device.CreateObject("Panel", &a->transform());
    device.CreateObject("Label", &b->transform());
    // A bare name is found at any depth, while a name with slashes is followed as a path.
    EXPECT_EQ(device.Find("Label")->transform().Parent(), &b->transform());
    EXPECT_EQ(device.Find("Canvas/Panel"), b);
    EXPECT_EQ(device.Find("Canvas/Missing"), nullptr);
    b->SetActive(false);
    // Label itself was not switched off; an inactive ancestor is enough to hide it from Find.
    EXPECT_EQ(device.Find("Label"), nullptr);
}

TEST(DeviceTest, TwoDevicesKeepTheirOwnState) {
    test::TempDir d1, d2;
    Device a(test::QuietOptions(d1.Path(), "a")), b(test::QuietOptions(d2.Path(), "b"));
    a.CreateObject("OnlyOnA");
    {
        // The scope makes b the current device for this block only.
        Device::Scope s(b);
        EXPECT_EQ(&Device::Current(), &b);
        EXPECT_EQ(b.Find("OnlyOnA"), nullptr);
    }
    // Only a is stepped, so the frame count of b must stay 0.
    a.Step(0.25f);
    EXPECT_NEAR(a.GetTime().time, 0.25, 1e-6);
    EXPECT_EQ(b.GetTime().frameCount, 0);
}

} // namespace
} // namespace bramble

namespace bramble {
namespace {

// A module that, on its first frame start, adds enough modules to move the device's table.
class Spawner : public DeviceModule {
public:
    // Each N makes a separate type, which lets GetModule ask for one particular module.
    template <int N> class Late : public DeviceModule {
    public:
        void OnFrameStart(Device&) override { ++starts; }
        int starts = 0;
    };
    void OnFrameStart(Device& d) override {
        // The flag is set before the modules are added, and later frames return here, so the eight
        // are added once.
        if (added_) return;
        added_ = true;
        d.AddModule<Late<0>>();
        d.AddModule<Late<1>>();
        d.AddModule<Late<2>>();
        d.AddModule<Late<3>>();
        d.AddModule<Late<4>>();
        d.AddModule<Late<5>>();
        d.AddModule<Late<6>>();
        d.AddModule<Late<7>>();
    }

private:
    bool added_ = false;
};

TEST(DeviceModules, AModuleAddedWhileAFrameRunsJoinsFromTheNextWalk) {
    test::TempDir dir;
    Device device{test::QuietOptions(dir.Path())};
    device.AddModule<Spawner>();
    device.Step(1.0f / 60.0f);
    auto* late = device.GetModule<Spawner::Late<7>>();
    ASSERT_NE(late, nullptr);
    // Late<7> was added last, during the walk over the modules, and must not be called in that
    // same walk. It gets its first start in the second step.
    EXPECT_EQ(late->starts, 0);
    device.Step(1.0f / 60.0f);
    EXPECT_EQ(late->starts, 1);
}

} // namespace
} // namespace bramble
