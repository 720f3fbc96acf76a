#include "platform/win32/HandleTable.h"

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

} // namespace

HandleObject::~HandleObject() = default;

HANDLE HandleTable::add(std::shared_ptr<HandleObject> object)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += HANDLE_STEP;
    t.objects[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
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
    return true;
}

int HandleTable::count()
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return int(t.objects.size());
}

} // namespace win32
