/*
 * Works out whether this device has to ask for ad consent, keeps the player's answer and a random
 * device id in a small JSON file, and tells the ad service whether ads may be personalised.
 * RequestConsentInfoUpdate comes first: it reads the file and settles the requirement, but the
 * status and the callback wait in a queue until Pump runs it. All state sits in a Core shared with
 * the forms, so an answer recorded there shows up here at once.
 */
#include "engine/advertising/DesktopConsent.h"
#include "engine/advertising/ConsentRegion.h"
#include "engine/advertising/DesktopConsentCore.h"
#include "engine/advertising/DesktopConsentForm.h"
#include "engine/core/Device.h"
#include "engine/storage/FileIO.h"
#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

namespace bramble {

namespace {
constexpr size_t kMaxFileBytes = 16 * 1024;

// Read matches these same two words, so a change here must be made there too or stored choices are
// lost.
const char* ChoiceText(DesktopConsent::Choice c) {
    return c == DesktopConsent::Choice::Personalised      ? "personalised"
           : c == DesktopConsent::Choice::NonPersonalised ? "non-personalised"
                                                          : "";
}

// Accepts just the shape NewDeviceId makes. An id with capitals fails, and Read then ignores the
// whole record, choice included.
bool IsDeviceId(const std::string& id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Each draw keeps its low four bits, one hex digit: 0x2B gives 11, which is 'b'. The 32 digits
// carry 128 bits.
std::string NewDeviceId() {
    std::random_device source;
    static const char* kHex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += kHex[source() & 15];
    return id;
}
} // namespace

void DesktopConsent::Core::Queue(std::function<void()> f) {
    queued.push_back(std::move(f));
}

void DesktopConsent::Core::Read() {
    if (read) return;
    // Set before the attempt, so a failed read is not repeated and cannot later overwrite a choice
    // held in memory.
    read = true;
    std::string why;
    std::optional<std::string> text = FileIO::ReadAll(file, kMaxFileBytes, &why);
    if (!text) {
        // A missing file is the ordinary first run and is not logged.
        if (std::filesystem::exists(file))
            device.GetLog().Warning("consent: cannot read " + file.string() + " (" + why + "); asking again");
        return;
    }
    // With exceptions switched off, broken text yields a discarded value, which the is_object test
    // below turns away.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("deviceId") || !json["deviceId"].is_string() ||
        !IsDeviceId(json["deviceId"].get<std::string>())) {
        device.GetLog().Warning("consent: " + file.string() + " is not a consent record; asking again");
        return;
    }
    deviceId = json["deviceId"].get<std::string>();
    std::string c = json.value("choice", std::string());
    choice = c == "personalised"       ? Choice::Personalised
             : c == "non-personalised" ? Choice::NonPersonalised
                                       : Choice::None;
    // No choice at all is normal, since Write leaves the key out until the player has answered. An
    // unknown word is logged, and the device id is still kept.
    if (!c.empty() && choice == Choice::None)
        device.GetLog().Warning("consent: unknown choice \"" + c + "\" in " + file.string() +
                                "; asking again");
}

bool DesktopConsent::Core::Write(std::string* error) {
    nlohmann::json json = {{"deviceId", deviceId}};
    if (choice != Choice::None) json["choice"] = ChoiceText(choice);
    // The error code keeps create_directories from throwing; if the folder is still missing, the
    // write below reports the failure.
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return FileIO::WriteAtomic(file, json.dump(2) + "\n", error, 0600);
}

// Memory and status change before the write, so a full disk does not bring the question back
// during this run.
void DesktopConsent::Core::Record(Choice c) {
    choice = c;
    if (required) status = ConsentStatus::Obtained;
    std::string why;
    if (!Write(&why))
        device.GetLog().Error("consent: the choice could not be stored in " + file.string() + " (" + why +
                              "); it holds for this run only");
    else
        device.GetLog().Info(std::string("consent: stored \"") + ChoiceText(c) + "\"");
}

DesktopConsent::DesktopConsent(Device& device, std::filesystem::path file, std::string region)
    : core_(std::make_shared<Core>(device, std::move(file), std::move(region))) {}

DesktopConsent::~DesktopConsent() {
    // Forms may still hold the Core; the flag tells them that the service is gone.
    core_->alive = false;
}

std::string DesktopConsent::HashDeviceId(const std::string& deviceId) {
    // FNV-1a, 64 bits, twice with different offsets: a stable name, not a secret.
    auto fnv = [&](uint64_t h) {
        // Unsigned, so that a byte above 127 is not sign-extended into the upper bits of the hash.
        for (unsigned char c : deviceId) {
            h ^= c;
            h *= 1099511628211ull;
        }
        return h;
    };
    // Two 64-bit values of 16 hex digits each, plus the terminator. The digits are capitals, and
    // test-device lists are compared exactly.
    char out[33];
    std::snprintf(out, sizeof out, "%016llX%016llX",
                  static_cast<unsigned long long>(fnv(14695981039346656037ull)),
                  static_cast<unsigned long long>(fnv(0x84222325cbf29ce4ull)));
    return out;
}

void DesktopConsent::RequestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                              std::function<void(ConsentError)> onUpdated) {
    Core& c = *core_;
    c.Read();
    // Empty on a first run or after an unusable record. The new id is stored before any answer
    // exists, so the hash logged below stays the same on later runs.
    if (c.deviceId.empty()) {
        c.deviceId = NewDeviceId();
        std::string why;
        if (!c.Write(&why))
            c.device.GetLog().Warning("consent: cannot write " + c.file.string() + " (" + why + ")");
    }
    const std::string hashed = HashDeviceId(c.deviceId);
    c.device.GetLog().Info("consent: this device's test id is " + hashed);
    const auto& debug = parameters.debugSettings;
    const bool testDevice = std::find(debug.testDeviceHashedIds.begin(), debug.testDeviceHashedIds.end(),
                                      hashed) != debug.testDeviceHashedIds.end();
    // The debug geography counts only on a listed device and can force the answer either way; in
    // every other case the region decides.
    if (testDevice && debug.debugGeography == DebugGeography::EEA)
        c.required = true;
    else if (testDevice && debug.debugGeography == DebugGeography::NotEEA)
        c.required = false;
    else
        c.required = ConsentRegion::RequiresConsent(c.region);
    c.underAge = parameters.tagForUnderAgeOfConsent;
    // Makes AwaitingChoice true at once, so banners wait even though the status may still be
    // Unknown.
    c.pendingUpdate = true;
    // The callback is stored inside the Core itself; a strong pointer would make the Core keep
    // itself alive.
    std::weak_ptr<Core> weak = core_;
    c.Queue([weak, onUpdated = std::move(onUpdated)] {
        auto core = weak.lock();
        if (!core) return;
        core->pendingUpdate = false;
        // Worked out when the queue runs, so a choice recorded in the meantime counts. Where
        // consent is required, a stored choice gives Obtained and none gives Required, which keeps
        // banners waiting.
        core->status = !core->required                ? ConsentStatus::NotRequired
                       : core->choice != Choice::None ? ConsentStatus::Obtained
                                                      : ConsentStatus::Required;
        if (onUpdated) onUpdated(std::nullopt);
    });
}

// Stays true after an answer, so the player can open the form again and change it.
bool DesktopConsent::IsConsentFormAvailable() const {
    return core_->status != ConsentStatus::Unknown && core_->required;
}

ConsentStatus DesktopConsent::Status() const {
    return core_->status;
}

void DesktopConsent::LoadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, ConsentError)> onLoaded) {
    std::shared_ptr<ConsentForm> form;
    ConsentError error;
    if (IsConsentFormAvailable())
        form = std::make_shared<DesktopConsentForm>(core_);
    else
        error = "no consent form is available on this device";
    // Availability is decided now, but the form or the error is delivered by a later Pump, never
    // from inside this call.
    core_->Queue([form, error, onLoaded = std::move(onLoaded)] {
        if (onLoaded) onLoaded(form, error);
    });
}

bool DesktopConsent::AwaitingChoice() const {
    return core_->pendingUpdate || core_->status == ConsentStatus::Required;
}

bool DesktopConsent::PersonalisedAdsAllowed() const {
    const Core& c = *core_;
    // The under-age tag outranks both the region and a stored choice. Unknown and Required also
    // end in false below.
    if (c.underAge) return false;
    return c.status == ConsentStatus::NotRequired ||
           (c.status == ConsentStatus::Obtained && c.choice == Choice::Personalised);
}

void DesktopConsent::Pump() {
    // The queue is emptied before anything runs, since callbacks may queue more work. That work
    // waits for the next Pump and cannot disturb this loop.
    std::vector<std::function<void()>> due = std::move(core_->queued);
    core_->queued.clear();
    for (auto& f : due)
        f();
}

DesktopConsent::Choice DesktopConsent::StoredChoice() const {
    return core_->choice;
}

std::string DesktopConsent::HashedDeviceId() const {
    // An empty id would still hash to a plausible name, so it is answered with an empty string
    // instead.
    return core_->deviceId.empty() ? std::string() : HashDeviceId(core_->deviceId);
}

} // namespace bramble
