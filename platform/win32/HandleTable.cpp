#include "platform/win32/HandleTable.h"

#include <atomic>
#include <map>
#include <mutex>

namespace win32 {

namespace {

constexpr uintptr_t FIRST_HANDLE = 0x1000;
constexpr uintptr_t HANDLE_STEP = 4;

struct Table
{
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<HandleObject>> objects;
    uintptr_t next = FIRST_HANDLE;
};

Table& table()
{
    static Table* t = new Table; // handles may be closed during static destruction
    return *t;
}

// Every thread keeps the handle it used last, so that a thread making request after request
// on one handle takes no lock shared with other threads. A change of the table (a handle
// added or removed) makes every thread look again.
std::atomic<uint64_t> g_changes{0};

struct LastUsed
{
    uint64_t changes = ~0ull;
    uintptr_t handle = 0;
    std::shared_ptr<HandleObject> object;
};
thread_local LastUsed t_lastUsed;

} // namespace

HandleObject::~HandleObject() = default;

HANDLE HandleTable::add(std::shared_ptr<HandleObject> object)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += HANDLE_STEP;
    t.objects[value] = std::move(object);
    ++g_changes;
    return reinterpret_cast<HANDLE>(value);
}

HandleObject* HandleTable::lookup(HANDLE handle)
{
    const uint64_t changes = g_changes.load(std::memory_order_acquire);
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (t_lastUsed.changes == changes && t_lastUsed.handle == value)
        return t_lastUsed.object.get();
    std::shared_ptr<HandleObject> object = get(handle);
    t_lastUsed.changes = changes;
    t_lastUsed.handle = value;
    t_lastUsed.object = std::move(object);
    return t_lastUsed.object.get();
}

std::shared_ptr<HandleObject> HandleTable::get(HANDLE handle)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool HandleTable::remove(HANDLE handle)
{
    std::shared_ptr<HandleObject> object; // destroyed outside the lock
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end())
        return false;
    object = std::move(it->second);
    t.objects.erase(it);
    ++g_changes;
    // The closing thread lets go at once; others let go at their next lookup or their end.
    if (t_lastUsed.object == object)
        t_lastUsed = LastUsed();
    return true;
}

int HandleTable::count()
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return int(t.objects.size());
}

} // namespace win32
