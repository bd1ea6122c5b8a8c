// DirectoryReadAhead: lists the directories of a depth-first walk on worker threads, ahead of the
// walk and in the order it will visit them, and hands each finished listing to the
// walking thread. Windows-free: the listing itself is a function given by the walk.
//
// The walk tells which directories it expects to visit (Expect), asks for the listing of
// the directory it has reached (Take) and says which expected directories it will not
// visit after all (Forget). A worker takes the most recently expected directory (a stack:
// the first subdirectory of the deepest listed directory comes first, as in the walk),
// lists it, keeps the listing for the walk and expects the subdirectories that the list
// function names, in visit order. At most `window` directories are listed or being listed
// ahead of the walk, so memory grows with the window and the depth of the tree, not with
// its size. Destruction stops the workers: no listing starts afterwards, and the
// destructor returns when every worker has ended.
#pragma once

#include "base/Text.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// A directory of the walk: its path (as the walk names it, ending in a separator) and its
// depth below the start directory.
struct ReadAheadItem {
    Text path;
    int depth = 0;
};

template <typename Listing> class DirectoryReadAhead {
public:
    // Lists the directory item; appends to children the subdirectories that the walk is
    // expected to enter, in the order it visits them. Runs on worker threads: it may only
    // read state that does not change while the walk runs (or is atomic).
    using ListFunction =
        std::function<Listing(const ReadAheadItem& item, std::vector<ReadAheadItem>& children)>;

    DirectoryReadAhead(ListFunction list, unsigned workers, size_t window)
        : list_(std::move(list)), workerCount_(std::max(1u, workers)),
          window_(std::max<size_t>(1, window)) {}

    DirectoryReadAhead(const DirectoryReadAhead&) = delete;
    DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

    ~DirectoryReadAhead() { Stop(); }

    // The walk will visit these directories next, in this order, before the directories
    // already expected. The workers start with the first call.
    void Expect(const std::vector<ReadAheadItem>& inVisitOrder) {
        if (inVisitOrder.empty())
            return;
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            stack_.insert(stack_.end(), inVisitOrder.rbegin(), inVisitOrder.rend());
            WakeWorkers();
        }
        if (workers_.empty()) {
            workers_.reserve(workerCount_);
            for (unsigned i = 0; i < workerCount_; ++i)
                workers_.emplace_back([this] { Work(); });
        }
    }

    // The listing of the directory at path if a worker has listed it or is listing it
    // (waiting for it then); nothing if no worker has started it: the walk lists it
    // itself, and no worker will. An exception thrown by the list function on a worker
    // arrives here.
    std::optional<Listing> Take(const Text& path) {
        std::unique_lock lock(mutex_);
        const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return !e.forgotten && e.path == path;
        });
        if (entry == entries_.end()) {
            const auto queued =
                std::find_if(stack_.begin(), stack_.end(),
                             [&](const ReadAheadItem& i) { return i.path == path; });
            if (queued != stack_.end())
                stack_.erase(queued);
            if (entries_.size() >= window_) {
                // The window is full of listings other than the one the walk needs: the
                // walk went another way than expected (a directory it did not enter was
                // not forgotten, its options changed), so they make room.
                DropListed();
                WakeWorkers();
            }
            ++misses_;
            return std::nullopt;
        }
        walkWaiting_ = true;
        listed_.wait(lock, [&] { return entry->done; });
        walkWaiting_ = false;
        std::optional<Listing> listing = std::move(entry->listing);
        const std::exception_ptr error = entry->error;
        entries_.erase(entry);
        ++hits_;
        WakeWorkers();
        lock.unlock();
        if (error)
            std::rethrow_exception(error);
        return listing;
    }

    // The walk will not visit path nor anything below it (prefix of the path text).
    void Forget(const Text& path) {
        std::lock_guard lock(mutex_);
        const auto below = [&](const Text& p) { return p.starts_with(path); };
        std::erase_if(stack_, [&](const ReadAheadItem& i) { return below(i.path); });
        for (auto e = entries_.begin(); e != entries_.end();) {
            if (below(e->path) && e->done) {
                e = entries_.erase(e);
                continue;
            }
            if (below(e->path))
                e->forgotten = true;
            ++e;
        }
        WakeWorkers();
    }

    // Stops the workers and waits until they have ended. No listing starts afterwards.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            stack_.clear();
        }
        workAvailable_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
        entries_.clear();
    }

    // Listings handed over from a worker, and directories the walk had to list itself.
    size_t Hits() const {
        std::lock_guard lock(mutex_);
        return hits_;
    }
    size_t Misses() const {
        std::lock_guard lock(mutex_);
        return misses_;
    }
    // The largest number of directories listed or being listed ahead at one time.
    size_t MostAhead() const {
        std::lock_guard lock(mutex_);
        return mostAhead_;
    }

private:
    struct Entry {
        Text path;
        bool done = false;      // listing or error is set
        bool forgotten = false; // the walk will not ask for it: dropped when done
        std::optional<Listing> listing;
        std::exception_ptr error;
    };

    // Wakes the waiting workers when there is work for them. Signalling costs a call into
    // the system (under Wine a server round trip), so it is left out when nobody waits.
    // The mutex is held.
    void WakeWorkers() {
        if (idle_ > 0 && !stack_.empty() && entries_.size() < window_)
            workAvailable_.notify_all();
    }

    void DropListed() {
        std::erase_if(entries_, [](const Entry& e) { return e.done; });
        for (Entry& e : entries_)
            e.forgotten = true;
    }

    void Work() {
        std::vector<ReadAheadItem> children;
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            workAvailable_.wait(
                lock, [&] { return stopped_ || (!stack_.empty() && entries_.size() < window_); });
            --idle_;
            if (stopped_)
                return;
            ReadAheadItem item = std::move(stack_.back());
            stack_.pop_back();
            const auto entry = entries_.emplace(entries_.end());
            entry->path = item.path;
            mostAhead_ = std::max(mostAhead_, entries_.size());
            lock.unlock();

            children.clear();
            std::optional<Listing> listing;
            std::exception_ptr error;
            try {
                listing.emplace(list_(item, children));
            } catch (...) {
                // Handed to the walk, which raises it where it would have listed.
                error = std::current_exception();
            }

            lock.lock();
            if (entry->forgotten || stopped_) {
                entries_.erase(entry);
                WakeWorkers();
                continue;
            }
            entry->listing = std::move(listing);
            entry->error = error;
            entry->done = true;
            if (!error)
                stack_.insert(stack_.end(), children.rbegin(), children.rend());
            if (walkWaiting_)
                listed_.notify_all();
            // The children pushed may be work for an idle worker.
            WakeWorkers();
        }
    }

    const ListFunction list_;
    const unsigned workerCount_;
    const size_t window_;

    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable listed_;
    bool stopped_ = false;
    unsigned idle_ = 0;                // workers waiting for work
    bool walkWaiting_ = false;         // the walk waits in Take
    std::vector<ReadAheadItem> stack_; // expected, not started; the top is visited first
    std::list<Entry> entries_;         // listed or being listed ahead
    size_t hits_ = 0;
    size_t misses_ = 0;
    size_t mostAhead_ = 0;
    std::vector<std::thread> workers_; // touched by the walking thread only
};
