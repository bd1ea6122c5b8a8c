// DirectoryReadAhead: lists the directories of a depth-first walk on worker threads, ahead of
// the walk and close to the order in which it visits them, and hands each finished listing
// to the walking thread. Windows-free: the listing itself is a function given by the walk,
// and the lock, condition and thread types come from a policy (the standard library's by
// default).
//
// The walk says which directories it expects to visit (Expect), asks for the listing of the
// directory it has reached (Take) and lists a directory itself when no worker has started
// it. Every directory carries its place in the walk's order (the positions of it and of the
// directories above it among their siblings), and a worker always takes the expected
// directory that comes first in that order, lists it, keeps the listing for the walk and
// expects the subdirectories that the list function names. When the walk reaches a
// directory, what comes before it in the order and was not taken is dropped: the walk went
// another way (its options changed, a directory changed after it was listed).
//
// Bounds: at most `window` directories are listed or being listed ahead of the walk, so the
// listings held grow with the window, not with the tree; the expected directories not yet
// listed are paths only. Workers that found the window full wait until it is half empty, so
// the walking thread wakes them once per half window, not at every directory. Stop (also
// the destructor) ends the workers: no listing starts afterwards, and it returns when every
// worker has finished the listing it was making and has ended.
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

// A directory of the walk: its path (as the walk names it, ending in a separator), its
// depth below the start directory and its place in the walk's order: its position among
// its siblings, after those of the directories above it (empty for the start directory).
// Depth-first order is the lexicographic order of these.
struct ReadAheadItem {
    Text path;
    int depth = 0;
    std::vector<unsigned> order;
};

// The lock, the condition and the thread of the standard library.
struct StandardSync {
    using Mutex = std::mutex;
    using Condition = std::condition_variable;
    using Thread = std::thread;
};

// What a read-ahead did, for the benchmark and the tests.
struct ReadAheadFigures {
    size_t hits = 0;      // listings handed to the walk
    size_t misses = 0;    // directories the walk had to list itself
    size_t mostAhead = 0; // most directories listed or being listed ahead at one time
    size_t dropped = 0;   // listings made for nothing (the walk went another way)
    size_t relisted = 0;  // listings handed over that the walk found out of date (its count)
};

template <typename Listing, typename Sync = StandardSync> class DirectoryReadAhead {
public:
    // Lists the directory item; appends to children the subdirectories that the walk is
    // expected to enter, each with its place in the order. Runs on worker threads: it may
    // only read state that does not change while the walk runs (or is atomic).
    using ListFunction =
        std::function<Listing(const ReadAheadItem& item, std::vector<ReadAheadItem>& children)>;

    // The workers start once the walk has listed startAfter directories itself (asked for
    // them and found none listed ahead), so that a small walk starts no thread.
    DirectoryReadAhead(ListFunction list, unsigned workers, size_t window, size_t startAfter = 0)
        : list_(std::move(list)), workerCount_(std::max(1u, workers)),
          window_(std::max<size_t>(2, window)), startAfter_(startAfter) {}

    DirectoryReadAhead(const DirectoryReadAhead&) = delete;
    DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

    ~DirectoryReadAhead() { Stop(); }

    // The walk is expected to visit these directories, at their places in its order. The
    // workers start with the first call after the walk has listed startAfter directories
    // itself.
    void Expect(std::vector<ReadAheadItem> items) {
        if (items.empty())
            return;
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            Queue(items);
            WakeWorkers();
            if (figures_.misses < startAfter_)
                return;
        }
        if (workers_.empty()) {
            workers_.reserve(workerCount_);
            for (unsigned i = 0; i < workerCount_; ++i)
                workers_.emplace_back([this] { Work(); });
        }
    }

    // The listing of the directory at path, which has the place order in the walk's
    // order, if a worker has listed it or is listing it (waiting for it then); nothing if
    // no worker has started it: the walk lists it itself, and no worker will. What comes
    // before it in the order is dropped. An exception thrown by the list function on a
    // worker arrives here.
    std::optional<Listing> Take(const Text& path, const std::vector<unsigned>& order) {
        std::unique_lock lock(mutex_);
        DropPassed(path, order);
        const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return !e.dropped && e.path == path;
        });
        if (entry == entries_.end()) {
            std::erase_if(stack_, [&](const ReadAheadItem& i) { return i.path == path; });
            ++figures_.misses;
            Resume();
            return std::nullopt;
        }
        while (!entry->done) {
            walkWaiting_ = true;
            listed_.wait(lock);
            walkWaiting_ = false;
        }
        std::optional<Listing> listing = std::move(entry->listing);
        const std::exception_ptr error = entry->error;
        entries_.erase(entry);
        ++figures_.hits;
        Resume();
        lock.unlock();
        if (error)
            std::rethrow_exception(error);
        return listing;
    }

    // Stops the workers and waits until they have ended. No listing starts afterwards.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            stack_.clear();
        }
        workAvailable_.notify_all();
        for (typename Sync::Thread& worker : workers_)
            worker.join();
        workers_.clear();
        std::lock_guard lock(mutex_);
        figures_.dropped += entries_.size();
        entries_.clear();
    }

    // Worker threads running (0 before the first Expect and after Stop). Walking thread only.
    size_t Workers() const { return workers_.size(); }

    ReadAheadFigures Figures() const {
        std::lock_guard lock(mutex_);
        return figures_;
    }

private:
    struct Entry {
        Text path;
        std::vector<unsigned> order;
        bool done = false;    // listing or error is set
        bool dropped = false; // dropped while being made: discarded when done
        std::optional<Listing> listing;
        std::exception_ptr error;
    };

    bool Room() const { return entries_.size() < window_ && !paused_; }

    // Wakes the waiting workers when there is work for them. The mutex is held.
    void WakeWorkers() {
        if (idle_ > 0 && !stack_.empty() && Room())
            workAvailable_.notify_all();
    }

    static bool Before(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }

    // Puts expected directories into the stack, which is kept in reverse walk order (its
    // top, the back, comes first). The mutex is held.
    void Queue(std::vector<ReadAheadItem>& items) {
        for (ReadAheadItem& item : items) {
            const auto place = std::upper_bound(stack_.begin(), stack_.end(), item,
                                                [](const ReadAheadItem& a, const ReadAheadItem& b) {
                                                    return Before(b.order, a.order);
                                                });
            stack_.insert(place, std::move(item));
        }
    }

    // The walk has reached the directory at path with the place order: what comes before
    // it, expected or listed, will not be asked for. The mutex is held.
    void DropPassed(const Text& path, const std::vector<unsigned>& order) {
        while (!stack_.empty() && Before(stack_.back().order, order))
            stack_.pop_back();
        for (auto e = entries_.begin(); e != entries_.end();) {
            if (!e->dropped && e->path != path && Before(e->order, order)) {
                if (e->done) {
                    e = entries_.erase(e);
                    ++figures_.dropped;
                    continue;
                }
                e->dropped = true;
            }
            ++e;
        }
    }

    // Workers that found the window full go on once it is half empty. The mutex is held.
    void Resume() {
        if (paused_ && entries_.size() <= window_ / 2) {
            paused_ = false;
            WakeWorkers();
        }
    }

    void Work() {
        std::vector<ReadAheadItem> children;
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!stopped_ && (stack_.empty() || !Room())) {
                if (entries_.size() >= window_)
                    paused_ = true;
                ++idle_;
                workAvailable_.wait(lock);
                --idle_;
            }
            if (stopped_)
                return;
            ReadAheadItem item = std::move(stack_.back());
            stack_.pop_back();
            const auto entry = entries_.emplace(entries_.end());
            entry->path = item.path;
            entry->order = item.order;
            figures_.mostAhead = std::max(figures_.mostAhead, entries_.size());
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
            if (stopped_)
                return;
            if (entry->dropped) {
                entries_.erase(entry);
                ++figures_.dropped;
                WakeWorkers();
                continue;
            }
            entry->listing = std::move(listing);
            entry->error = error;
            entry->done = true;
            if (!error)
                Queue(children);
            if (walkWaiting_)
                listed_.notify_all();
            // The children pushed may be work for an idle worker.
            WakeWorkers();
        }
    }

    const ListFunction list_;
    const unsigned workerCount_;
    const size_t window_;
    const size_t startAfter_;

    mutable typename Sync::Mutex mutex_;
    typename Sync::Condition workAvailable_;
    typename Sync::Condition listed_;
    bool stopped_ = false;
    bool paused_ = false;              // the window was full: workers wait for half of it
    unsigned idle_ = 0;                // workers waiting for work
    bool walkWaiting_ = false;         // the walk waits in Take
    std::vector<ReadAheadItem> stack_; // expected, not started; the top is visited first
    std::list<Entry> entries_;         // listed or being listed ahead
    ReadAheadFigures figures_;
    std::vector<typename Sync::Thread> workers_; // touched by the walking thread only
};
