/*
 * Asks a web time service for the date on a worker thread, so the game never waits for the network
 * while it polls. The worker tries up to the set number of times, checks the answer for form and
 * plausibility, and leaves a date or nothing in a state block shared with the owner. The owner
 * polls Done(), then reads Result(); destroying the request cancels the work and joins the thread.
 */
#include "economy/OnlineDateRequest.h"
#include "engine/http/BoundedGet.h"
#include <nlohmann/json.hpp>

namespace bramble {

using namespace std::chrono;

// Held through a shared_ptr by both the request and the worker. The mutex guards result and log,
// while the atomics can be read without it.
struct OnlineDateRequest::State {
    Options options;
    Bounds bounds;
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::atomic<int> attemptsMade{0};
    std::mutex mutex;
    std::condition_variable wake;
    BoundedGetCancel inFlight;
    std::optional<UtcDate::TimePoint> result;
    std::vector<std::string> log;

    // Takes the mutex itself, so it must not be called with the mutex held.
    void Note(std::string line) {
        std::lock_guard lock(mutex);
        log.push_back("daily shop: " + std::move(line));
    }
};

OnlineDateRequest::OnlineDateRequest(Options options, Bounds bounds) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->bounds = bounds;
    worker_ = std::thread(&OnlineDateRequest::Run, state_);
}

OnlineDateRequest::~OnlineDateRequest() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under the mutex so that a worker about to sleep in its pause cannot check the flag,
        // miss the notification and wait out the full time.
        state_->cancelled = true;
    }
    // Ends a request in progress, whereas the notification below ends a pause; the worker may be
    // in either when the join starts.
    state_->inFlight.Cancel();
    state_->wake.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool OnlineDateRequest::Done() const {
    return state_->done.load();
}

int OnlineDateRequest::AttemptsMade() const {
    return state_->attemptsMade.load();
}

std::optional<UtcDate::TimePoint> OnlineDateRequest::Result() const {
    std::lock_guard lock(state_->mutex);
    return state_->result;
}

std::vector<std::string> OnlineDateRequest::TakeLogLines() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->log, {});
}

bool OnlineDateRequest::ValidBaseAddress(const std::string& address) {
    return IsPlainHttpAddress(address);
}

std::optional<UtcDate::TimePoint> OnlineDateRequest::ReadAnswer(const std::string& body, std::string& why) {
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        why = "the answer is not a JSON object";
        return std::nullopt;
    }
    auto it = json.find("datetime");
    if (it == json.end() || !it->is_string()) {
        why = "the answer has no \"datetime\" text";
        return std::nullopt;
    }
    auto t = UtcDate::ParseIso8601(it->get<std::string>());
    if (!t) why = "\"datetime\" is not an ISO 8601 date-time";
    return t;
}

// The lower bound leaves a day of slack: with a last visit on the 10th, an answer on the 9th
// passes and one on the 8th is refused. The upper bound is 366 days past the device's clock.
bool OnlineDateRequest::Sane(UtcDate::TimePoint answer, const Bounds& bounds, std::string& why) {
    const UtcDate::TimePoint earliest{sys_days{year{2020} / January / 1}};
    if (answer < earliest) {
        why = "the date is before 2020";
        return false;
    }
    if (bounds.lastShopCheck && UtcDate::DayOf(answer) < *bounds.lastShopCheck - days{1}) {
        why = "the date is more than a day before the shop was last opened";
        return false;
    }
    if (answer > bounds.deviceNow + days{366}) {
        why = "the date is more than a year ahead of the device's clock";
        return false;
    }
    return true;
}

void OnlineDateRequest::Run(std::shared_ptr<State> s) {
    const Options& o = s->options;
    auto pause = [&] {
        std::unique_lock lock(s->mutex);
        s->wake.wait_for(lock, o.pauseAfterError, [&] { return s->cancelled.load(); });
    };
    for (int attempt = 1; attempt <= o.attempts && !s->cancelled; ++attempt) {
        s->attemptsMade = attempt;
        const bool last = attempt == o.attempts;
        BoundedGetResult got =
            BoundedGet({o.baseAddress, kPath, o.attemptTimeout, o.maxBodyBytes}, &s->inFlight);
        if (s->cancelled) break;
        std::string why;
        std::optional<UtcDate::TimePoint> answer;
        bool retryAtOnce = false;
        if (!got.answered) {
            why = got.error;
        } else if (!got.Ok()) {
            why = "the service answered status " + std::to_string(got.status);
            // An error status is retried without a pause; no answer at all, or an unusable one,
            // waits first.
            retryAtOnce = true;
        } else if ((answer = ReadAnswer(got.body, why)) && !Sane(*answer, s->bounds, why)) {
            answer.reset();
        }
        if (answer) {
            std::lock_guard lock(s->mutex);
            s->result = answer;
            break;
        }
        s->Note("attempt " + std::to_string(attempt) + " of " + std::to_string(o.attempts) + " refused: " + why);
        if (!last && !retryAtOnce) pause();
    }
    if (!s->result && !s->cancelled) s->Note("no date from the time service; the device clock decides");
    // Set last, so an owner that sees Done() finds the result and the closing log line already in
    // place.
    s->done = true;
}

} // namespace bramble
