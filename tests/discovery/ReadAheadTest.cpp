// DirectoryReadAhead on a real tree in a temporary folder: a depth-first walk that takes its
// listings from the workers visits the same directories with the same entries as a walk
// that lists everything itself, whatever the number of workers and the window; the window
// bounds what is listed ahead; stopping (a cancelled walk, an exception) leaves no worker
// running and starts no listing afterwards; a worker's exception reaches the walk. A stress
// run walks a tree of the tree-scan benchmark's shape (about 20,000 directories, held in
// memory) many times with 8 workers. Windows-free: also built natively, where it runs under
// ThreadSanitizer (the command is in docs/performance.md, "The tree scanner").
#include "discovery/ReadAhead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- the tree

struct Random {
    uint64_t state;
    unsigned Below(unsigned n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((state >> 33) % n);
    }
};

// Directories d0.. with files f0..; depth up to 5, about 400 directories.
void Generate(const fs::path& dir, int depth, Random& random, int& count) {
    ++count;
    const unsigned files = random.Below(4);
    for (unsigned i = 0; i < files; ++i)
        std::ofstream(dir / ("f" + std::to_string(i) + ".txt")) << i;
    if (depth == 5)
        return;
    const unsigned children = depth == 0 ? 6 : random.Below(5);
    for (unsigned i = 0; i < children; ++i) {
        const fs::path child = dir / ((i == 2 ? "skip" : "d") + std::to_string(i));
        fs::create_directory(child);
        Generate(child, depth + 1, random, count);
    }
}

// ---------------------------------------------------------------- listing and walking

struct Listing {
    std::vector<Text> files;
    std::vector<Text> subdirectories; // sorted
    bool operator==(const Listing&) const = default;
};

Text Separator() {
    return Text(1, static_cast<char16_t>(fs::path::preferred_separator));
}

// What the walk does with a directory: its files, sorted, and its subdirectories, sorted.
// Subdirectories named "skip..." are listed but not entered.
Listing ListDirectory(const Text& path) {
    Listing listing;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(path), error)) {
        Text name = entry.path().filename().u16string();
        if (entry.is_directory())
            listing.subdirectories.push_back(name + Separator());
        else
            listing.files.push_back(name);
    }
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.subdirectories.begin(), listing.subdirectories.end());
    return listing;
}

bool Entered(const Text& name) {
    return !name.starts_with(u"skip");
}

// One record per directory visited: its path, then its files.
using Visits = std::vector<Text>;

struct Options {
    unsigned workers = 2;
    size_t window = 8;
    bool expectSkipped = true; // the list function also expects "skip" directories
};

// The walk of the scanner in miniature, with or without read-ahead.
class Walker {
public:
    Walker(const Text& root, const Options& options, bool readAhead)
        : root_(root), options_(options) {
        if (readAhead)
            readAhead_ = std::make_unique<DirectoryReadAhead<Listing>>(
                [this](const ReadAheadItem& item, std::vector<ReadAheadItem>& children) {
                    return ListOnWorker(item, children);
                },
                options.workers, options.window);
    }

    void Walk(const Text& path, int depth, std::vector<unsigned> order = {}) {
        if (stopAfter_ && visits_.size() >= stopAfter_)
            return;
        visits_.push_back(path);
        // The rest of the walk's work at a directory (the scanner pumps messages here), so
        // that the workers, started when the walk has its first listing, get ahead.
        if (readAhead_)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (throwAt_ == path)
            throw std::runtime_error("walk failed");
        std::vector<ReadAheadItem> expected;
        Listing listing;
        std::optional<Listing> taken;
        if (readAhead_)
            taken = readAhead_->Take(path, order);
        if (taken) {
            listing = std::move(*taken);
        } else {
            listing = Count(path);
            Expectations({path, depth, order}, listing, expected);
        }
        for (const Text& file : listing.files)
            visits_.push_back(u"  " + file);
        if (readAhead_)
            readAhead_->Expect(expected);
        for (unsigned i = 0; i < listing.subdirectories.size(); ++i) {
            const Text& name = listing.subdirectories[i];
            if (Entered(name)) {
                std::vector<unsigned> below = order;
                below.push_back(i);
                Walk(path + name, depth + 1, below);
            }
        }
    }

    std::atomic<int> active{0};
    std::atomic<int> listings{0};
    Text failAt_;  // the list function throws for this directory
    Text throwAt_; // the walk throws on reaching this directory
    size_t stopAfter_ = 0;
    Visits visits_;
    std::unique_ptr<DirectoryReadAhead<Listing>> readAhead_;

private:
    Listing Count(const Text& path) {
        ++active;
        ++listings;
        if (path == failAt_) {
            --active;
            throw std::runtime_error("listing failed");
        }
        Listing listing = ListDirectory(path);
        --active;
        return listing;
    }

    void Expectations(const ReadAheadItem& item, const Listing& listing,
                      std::vector<ReadAheadItem>& children) const {
        for (unsigned i = 0; i < listing.subdirectories.size(); ++i) {
            const Text& name = listing.subdirectories[i];
            if (Entered(name) || options_.expectSkipped) {
                children.push_back({item.path + name, item.depth + 1, item.order});
                children.back().order.push_back(i);
            }
        }
    }

    Listing ListOnWorker(const ReadAheadItem& item, std::vector<ReadAheadItem>& children) {
        Listing listing = Count(item.path);
        // A little slower than the walk, so that the walk catches up and waits.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        Expectations(item, listing, children);
        return listing;
    }

    Text root_;
    Options options_;
};

class ReadAheadTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(fs::temp_directory_path() /
                             ("orv-readahead-" +
                              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                              "-" + std::to_string(reinterpret_cast<uintptr_t>(&root_) % 9973)));
        fs::remove_all(*root_);
        fs::create_directories(*root_);
        Random random{20240601};
        Generate(*root_, 0, random, directories_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root_);
        delete root_;
    }
    static Text Root() { return root_->u16string() + Separator(); }

    static Visits Sequential() {
        Walker walker(Root(), Options{}, false);
        walker.Walk(Root(), 0);
        return walker.visits_;
    }

    static fs::path* root_;
    static int directories_;
};

fs::path* ReadAheadTest::root_ = nullptr;
int ReadAheadTest::directories_ = 0;

TEST_F(ReadAheadTest, SameVisitsAsAWalkThatListsItself) {
    const Visits expected = Sequential();
    ASSERT_GT(directories_, 100);
    const struct {
        unsigned workers;
        size_t window;
        bool expectSkipped;
    } cases[] = {{1, 2, true}, {2, 8, true},   {4, 32, true},
                 {2, 4, true}, {3, 16, false}, {8, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, window " << c.window
                                        << (c.expectSkipped ? ", expecting skipped" : ""));
        Options options{c.workers, c.window, c.expectSkipped};
        Walker walker(Root(), options, true);
        walker.Walk(Root(), 0);
        EXPECT_EQ(walker.visits_, expected);
        // The workers did list ahead, never more than the window.
        const ReadAheadFigures figures = walker.readAhead_->Figures();
        EXPECT_GT(figures.hits, 0u);
        EXPECT_LE(figures.mostAhead, c.window);
        walker.readAhead_.reset();
        EXPECT_EQ(walker.active.load(), 0);
    }
}

// A walk that ends early (cancelled) or leaves through an exception stops the workers:
// once the read-ahead is gone no listing runs, and none starts later.
TEST_F(ReadAheadTest, StoppingEndsEveryWorkerAndStartsNoListing) {
    const Visits all = Sequential();
    const Text deep =
        all[all.size() / 2].starts_with(u"  ") ? all[all.size() / 2 + 1] : all[all.size() / 2];
    for (int round = 0; round < 20; ++round) {
        for (const bool viaException : {false, true}) {
            Walker walker(Root(), Options{2, 8}, true);
            if (viaException)
                walker.throwAt_ = deep;
            else
                walker.stopAfter_ = static_cast<size_t>(round) * 7 + 1;
            try {
                walker.Walk(Root(), 0);
                EXPECT_FALSE(viaException);
            } catch (const std::runtime_error& error) {
                EXPECT_TRUE(viaException);
                EXPECT_STREQ(error.what(), "walk failed");
            }
            walker.readAhead_.reset();
            EXPECT_EQ(walker.active.load(), 0);
            const int listings = walker.listings.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(walker.listings.load(), listings);
            // The walk visited exactly the beginning of the full walk.
            ASSERT_LE(walker.visits_.size(), all.size());
            EXPECT_TRUE(std::equal(walker.visits_.begin(), walker.visits_.end(), all.begin()));
        }
    }
}

// An exception of the list function on a worker reaches the walk where it takes the
// listing, as it would have had the walk listed the directory itself.
TEST_F(ReadAheadTest, AWorkersExceptionReachesTheWalk) {
    const Visits all = Sequential();
    std::vector<Text> directories;
    for (const Text& visit : all) {
        if (!visit.starts_with(u"  "))
            directories.push_back(visit);
    }
    for (const size_t index :
         {size_t(1), size_t(5), directories.size() / 2, directories.size() - 1}) {
        const Text failing = directories[index];
        Walker walker(Root(), Options{2, 8}, true);
        walker.failAt_ = failing;
        try {
            walker.Walk(Root(), 0);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "listing failed");
        }
        ASSERT_FALSE(walker.visits_.empty());
        EXPECT_EQ(walker.visits_.back(), failing);
        EXPECT_TRUE(std::equal(walker.visits_.begin(), walker.visits_.end(), all.begin()));
        walker.readAhead_.reset();
        EXPECT_EQ(walker.active.load(), 0);
    }
}

// ---------------------------------------------------------------- stress

// A tree of the tree-scan benchmark's shape, held in memory: the root holds 180
// directories, a directory below holds on average 3.0, 3.0, 2.3, 1.7, 1.1, 0.6 and 0.3
// subdirectories by its depth (about 20,000 directories in all), each with a few files.
class MemoryTree {
public:
    MemoryTree() {
        Random random{20240601};
        Add(u"R\\", 0, random);
    }
    size_t Size() const { return listings_.size(); }
    const Listing& At(const Text& path) const { return listings_.at(path); }

private:
    void Add(const Text& path, int depth, Random& random) {
        static const unsigned kMeanTimesTen[] = {1800, 30, 30, 23, 17, 11, 6, 3};
        Listing& listing = listings_[path];
        const unsigned files = random.Below(4);
        for (unsigned i = 0; i < files; ++i)
            listing.files.push_back(u"f" + FromUtf8(std::to_string(i)));
        if (depth == 8)
            return;
        const unsigned mean = kMeanTimesTen[depth];
        // 0 .. 2 * mean, rounded at random so that the expectation is the mean.
        const unsigned children =
            depth == 0 ? mean / 10 : (random.Below(2 * mean + 1) + random.Below(10)) / 10;
        for (unsigned i = 0; i < children; ++i)
            listing.subdirectories.push_back(u"d" + FromUtf8(std::to_string(i)) + u"\\");
        const std::vector<Text> names = listing.subdirectories; // the map may rehash
        for (const Text& name : names)
            Add(path + name, depth + 1, random);
    }

    std::unordered_map<Text, Listing> listings_;
};

// The walk of the stress run: every directory taken from the read-ahead or listed here, in
// depth-first order; "d1" subdirectories below depth 2 are expected but not entered, and
// the walk may stop after a number of directories (a cancelled walk).
// The subdirectories of a listing with their places in the walk's order.
std::vector<ReadAheadItem> Children(const ReadAheadItem& item, const Listing& listing) {
    std::vector<ReadAheadItem> children;
    for (unsigned i = 0; i < listing.subdirectories.size(); ++i) {
        children.push_back({item.path + listing.subdirectories[i], item.depth + 1, item.order});
        children.back().order.push_back(i);
    }
    return children;
}

size_t StressWalk(const MemoryTree& tree, DirectoryReadAhead<Listing>& readAhead,
                  const ReadAheadItem& item, size_t stopAfter, std::vector<Text>& visits) {
    if (stopAfter && visits.size() >= stopAfter)
        return 0;
    visits.push_back(item.path);
    std::optional<Listing> listing = readAhead.Take(item.path, item.order);
    size_t hits = listing ? 1 : 0;
    if (!listing) {
        listing = tree.At(item.path);
        readAhead.Expect(Children(item, *listing));
    }
    if (*listing != tree.At(item.path))
        ADD_FAILURE() << "wrong listing for " << ToUtf8(item.path);
    for (const ReadAheadItem& child : Children(item, *listing)) {
        if (item.depth < 2 || !child.path.ends_with(u"\\d1\\"))
            hits += StressWalk(tree, readAhead, child, stopAfter, visits);
    }
    return hits;
}

TEST(ReadAheadStressTest, ManyWalksOfTheBenchmarksTreeShape) {
    const MemoryTree tree;
    ASSERT_GT(tree.Size(), 15000u);
    std::vector<Text> sequential;
    {
        DirectoryReadAhead<Listing> none(
            [](const ReadAheadItem&, std::vector<ReadAheadItem>&) -> Listing {
                throw std::logic_error("unused");
            },
            1, 2);
        // Never expected: every Take misses and nothing starts a worker.
        none.Stop();
        StressWalk(tree, none, {u"R\\", 0, {}}, 0, sequential);
    }
    std::atomic<size_t> listed{0};
    const struct {
        unsigned workers;
        size_t window;
        size_t stopAfter;
    } cases[] = {{8, 64, 0}, {8, 4, 0}, {2, 64, 0}, {8, 64, 5000}, {8, 64, 50}, {8, 2, 0}};
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.workers << " workers, window " << c.window
                                            << ", stop after " << c.stopAfter);
            DirectoryReadAhead<Listing> readAhead(
                [&](const ReadAheadItem& item, std::vector<ReadAheadItem>& children) {
                    ++listed;
                    const Listing& listing = tree.At(item.path);
                    children = Children(item, listing);
                    return listing;
                },
                c.workers, c.window);
            std::vector<Text> visits;
            const size_t hits = StressWalk(tree, readAhead, {u"R\\", 0, {}}, c.stopAfter, visits);
            readAhead.Stop();
            const ReadAheadFigures figures = readAhead.Figures();
            EXPECT_EQ(figures.hits, hits);
            EXPECT_EQ(figures.hits + figures.misses, visits.size());
            EXPECT_LE(figures.mostAhead, c.window);
            EXPECT_GT(figures.hits, 0u);
            if (c.stopAfter == 0) {
                EXPECT_EQ(visits, sequential);
            } else {
                ASSERT_EQ(visits.size(), c.stopAfter);
                EXPECT_TRUE(std::equal(visits.begin(), visits.end(), sequential.begin()));
            }
            // Stopped: no listing starts any more.
            const size_t after = listed.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(listed.load(), after);
        }
    }
}

} // namespace
