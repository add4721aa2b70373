// SPDX-License-Identifier: MIT
// Interrupts on POSIX: the clean-up list of hidden names, the handler that removes them,
// holds around commits, and the set-up every converting process does first.
#include "platform/Interrupts.h"

#include "platform/CleanupList_posix.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace ptcdrop::fs {
namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(sizeof(sigset_t) <= 128, "InterruptHold keeps a sigset_t in 128 bytes");

// The names of temporaries that exist under a name, for the interrupt handler. This is the
// one piece of process-wide state of the core: a signal handler has nothing else to reach.
// Slots live in blocks that are never freed, so the handler can walk them without a lock;
// a slot is published by its state, written last.
constexpr int kSlotsPerBlock = 1024;
constexpr int kMaxBlocks = 4096;
constexpr size_t kNameRoom = 32;

struct Slot
{
    std::atomic<int> live{0};
    int folder = -1;
    char name[kNameRoom] = {};
};

struct Block
{
    Slot entries[kSlotsPerBlock];
};

struct Registry
{
    std::array<std::atomic<Block*>, kMaxBlocks> blocks{};
    // An interrupt is being handled: no new name may appear. Together with `creating`, the
    // count of names being made right now, this lets the handler wait until every name
    // that can still appear has, before it removes them (another thread may be making one
    // while the handler runs; the process ends as soon as the handler is done).
    std::atomic<bool> dying{false};
    std::atomic<int> creating{0};
    // Threads inside an InterruptHold: a file's outputs going into place together. The
    // handler, on whichever thread the signal lands, waits for them before it removes names.
    std::atomic<int> holding{0};
    std::mutex mutex; // allocation only; the handler never takes it
    std::vector<qint32> freeSlots;
    qint32 nextSlot = 0;
};

Registry& registry()
{
    static Registry* instance = new Registry; // never destroyed: a handler may run at exit
    return *instance;
}

Slot* slotAt(qint32 index)
{
    Block* block =
        registry().blocks[size_t(index / kSlotsPerBlock)].load(std::memory_order_acquire);
    return block ? &block->entries[index % kSlotsPerBlock] : nullptr;
}

// Only async-signal-safe calls from here on.
void removeRegisteredNames()
{
    Registry& list = registry();
    list.dying.store(true);
    // Names other threads are making now are waited for (briefly: one open or link call),
    // and so are commits under way (a long series' renames: tens of milliseconds).
    for (int round = 0; round < 2000 && list.creating.load() > 0; ++round) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    for (int round = 0; round < 100000 && list.holding.load() > 0; ++round) {
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    for (auto& entry : list.blocks) {
        Block* block = entry.load(std::memory_order_acquire);
        if (!block)
            break;
        for (Slot& slot : block->entries) {
            if (slot.live.load(std::memory_order_acquire))
                ::unlinkat(slot.folder, slot.name, 0);
        }
    }
}

void onInterrupt(int signal)
{
    const int saved = errno;
    removeRegisteredNames();
    // The usual status: end as if the signal had not been caught.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

} // namespace

namespace detail {

// A slot naming `name` in `folder`; -1 when the list is full (the temporary is then only
// removed by its owner).
qint32 registerName(int folder, const QByteArray& name)
{
    Registry& list = registry();
    qint32 index = -1;
    {
        const std::lock_guard lock(list.mutex);
        if (!list.freeSlots.empty()) {
            index = list.freeSlots.back();
            list.freeSlots.pop_back();
        } else if (list.nextSlot < kSlotsPerBlock * kMaxBlocks) {
            index = list.nextSlot++;
            auto& block = list.blocks[size_t(index / kSlotsPerBlock)];
            if (!block.load(std::memory_order_relaxed))
                block.store(new Block, std::memory_order_release);
        }
    }
    if (index < 0 || name.size() >= qsizetype(kNameRoom))
        return -1;
    Slot* slot = slotAt(index);
    slot->folder = folder;
    std::memcpy(slot->name, name.constData(), size_t(name.size()) + 1);
    slot->live.store(1, std::memory_order_release);
    return index;
}

void releaseName(qint32 index)
{
    if (index < 0)
        return;
    slotAt(index)->live.store(0, std::memory_order_release);
    Registry& list = registry();
    const std::lock_guard lock(list.mutex);
    list.freeSlots.push_back(index);
}

NameCreation::NameCreation()
{
    Registry& list = registry();
    list.creating.fetch_add(1);
    m_valid = !list.dying.load();
    if (!m_valid)
        list.creating.fetch_sub(1);
}

NameCreation::~NameCreation()
{
    if (m_valid)
        registry().creating.fetch_sub(1);
}

sigset_t interruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kInterrupts)
        sigaddset(&set, signal);
    return set;
}

} // namespace detail

using detail::interruptSet;

InterruptHold::InterruptHold()
{
    const sigset_t set = interruptSet();
    sigset_t saved;
    m_active = ::pthread_sigmask(SIG_BLOCK, &set, &saved) == 0;
    std::memcpy(m_saved, &saved, sizeof saved);
    Registry& list = registry();
    list.holding.fetch_add(1);
    // An interrupt taken on another thread is already removing names: nothing more may go
    // into place, and the process ends in a moment.
    if (list.dying.load()) {
        list.holding.fetch_sub(1);
        for (;;) {
            const timespec pause{1, 0};
            ::nanosleep(&pause, nullptr);
        }
    }
}

InterruptHold::~InterruptHold()
{
    registry().holding.fetch_sub(1);
    if (!m_active)
        return;
    sigset_t saved;
    std::memcpy(&saved, m_saved, sizeof saved);
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

static void installInterruptCleanup()
{
    registry(); // made now, not inside a handler
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : kInterrupts)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kInterrupts)
        ::sigaction(signal, &action, nullptr);
}

static void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, rlim_t(1) << 20);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void setUpProcess()
{
    // A write beyond the file size limit must fail with EFBIG, which the conversion reports
    // ("Save") and cleans up after, rather than kill the process in the middle of a batch.
    ::signal(SIGXFSZ, SIG_IGN);
    installInterruptCleanup();
    raiseDescriptorLimit();
}

} // namespace ptcdrop::fs
