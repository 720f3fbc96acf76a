#include "platform/win32/HandleTable.h"

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace win32 {

namespace {

constexpr uintptr_t FIRST_HANDLE = 0x1000;
constexpr uintptr_t HANDLE_STEP = 4;

// One open handle. Closing it marks it, so threads that keep it from an earlier lookup see
// at their next one that it is gone.
struct Entry
{
    explicit Entry(std::shared_ptr<HandleObject> o) : object(std::move(o)) {}
    std::shared_ptr<HandleObject> object;
    std::atomic<bool> closed{false};
};

struct Table
{
    std::shared_mutex lock;
    std::map<uintptr_t, std::shared_ptr<Entry>> entries;
    uintptr_t next = FIRST_HANDLE;
};

Table& table()
{
    static Table* t = new Table; // handles may be closed during static destruction
    return *t;
}

std::shared_ptr<Entry> entryOf(HANDLE handle)
{
    Table& t = table();
    std::shared_lock<std::shared_mutex> guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.entries.end() ? nullptr : it->second;
}

// Every thread keeps the handle it used last, so that a thread making request after request
// on one handle takes no lock shared with other threads, whatever other threads open and
// close meanwhile.
struct LastUsed
{
    uintptr_t handle = 0;
    std::shared_ptr<Entry> entry;
};
thread_local LastUsed t_lastUsed;

} // namespace

HandleObject::~HandleObject() = default;

HANDLE HandleTable::add(std::shared_ptr<HandleObject> object)
{
    Table& t = table();
    std::lock_guard<std::shared_mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += HANDLE_STEP;
    t.entries[value] = std::make_shared<Entry>(std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

HandleObject* HandleTable::lookup(HANDLE handle)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (t_lastUsed.entry && t_lastUsed.handle == value && !t_lastUsed.entry->closed.load(std::memory_order_acquire))
        return t_lastUsed.entry->object.get();
    std::shared_ptr<Entry> entry = entryOf(handle);
    if (!entry) {
        t_lastUsed = LastUsed();
        return nullptr;
    }
    t_lastUsed.handle = value;
    t_lastUsed.entry = std::move(entry);
    return t_lastUsed.entry->object.get();
}

std::shared_ptr<HandleObject> HandleTable::get(HANDLE handle)
{
    std::shared_ptr<Entry> entry = entryOf(handle);
    return entry ? entry->object : nullptr;
}

bool HandleTable::remove(HANDLE handle)
{
    std::shared_ptr<Entry> entry; // destroyed outside the lock
    {
        Table& t = table();
        std::lock_guard<std::shared_mutex> guard(t.lock);
        auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.entries.end())
            return false;
        entry = std::move(it->second);
        t.entries.erase(it);
    }
    entry->closed.store(true, std::memory_order_release);
    // The closing thread lets go at once; others let go at their next lookup or their end.
    if (t_lastUsed.entry == entry)
        t_lastUsed = LastUsed();
    return true;
}

int HandleTable::count()
{
    Table& t = table();
    std::shared_lock<std::shared_mutex> guard(t.lock);
    return int(t.entries.size());
}

} // namespace win32
