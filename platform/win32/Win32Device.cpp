// Device access (CreateFileA, DeviceIoControl) and the device-installation functions, over the
// simulated machine's tools-driver device.

#include "platform/win32/HandleTable.h"
#include "platform/win32/Win32.h"

#include "platform/sim/Machine.h"
#include "platform/sim/ToolsDevice.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// An open handle on the tools driver's device, bound to the machine it was opened on.
class DeviceHandle : public win32::HandleObject
{
public:
    // Reports the open to the machine, and the destructor reports the close, so the two stay
    // paired for as long as handles are held through shared pointers.
    DeviceHandle(std::shared_ptr<sim::Machine> machine, const QString& path)
        : m_machine(std::move(machine)), m_path(path)
    {
        // Goes through the member because the parameter has been moved from and is null by now.
        m_machine->noteDeviceOpened(path);
    }
    // Runs when the last shared reference goes, which can be later than the moment the handle
    // leaves the table.
    ~DeviceHandle() override { m_machine->noteDeviceClosed(); }
    sim::Machine& machine() const { return *m_machine; }
    const QString& path() const { return m_path; }

private:
    // Shared ownership keeps the machine alive while the handle is open. Requests go to this
    // machine even if another one has become current since.
    std::shared_ptr<sim::Machine> m_machine;
    // The path as the caller spelled it, which may differ in case from the driver's own spelling.
    // DeviceIoControl passes it along with each request.
    QString m_path;
};

// A device information set: the present interfaces of one class when it was made.
class DeviceInfoSet : public win32::HandleObject
{
public:
    GUID interfaceClass{};
    // Filled once by SetupDiGetClassDevsA. The position in this list is the member index of the
    // enumeration.
    std::vector<std::string> paths;
};

// Copies the raw bytes into a GUID, so the byte array needs no particular alignment but must hold
// sizeof(GUID) bytes.
GUID driverClass()
{
    GUID g;
    std::memcpy(&g, sim::ToolsDevice::interfaceClassBytes(), sizeof(g));
    return g;
}

} // namespace

// Only the paths of the current machine's driver devices can be opened; any other name gives
// ERROR_FILE_NOT_FOUND. Access, sharing, security and attribute arguments are ignored.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                          DWORD, HANDLE)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<sim::Machine> machine = sim::Machine::current();
    QString path = QString::fromLocal8Bit(fileName);
    for (int i = 0; i < machine->driverDevices(); ++i) {
        if (path.compare(sim::ToolsDevice::devicePath(i), Qt::CaseInsensitive) != 0)
            continue;
        // Tested only after the path has matched, so a request to create an unknown path still
        // reports ERROR_FILE_NOT_FOUND and not a denial.
        if (creationDisposition != OPEN_EXISTING) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(ERROR_SUCCESS);
        return win32::HandleTable::add(std::make_shared<DeviceHandle>(machine, path));
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                            DWORD outSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped)
{
    // A handle of another kind, such as a mutex, fails the cast and is reported as invalid.
    DeviceHandle* handle = dynamic_cast<DeviceHandle*>(win32::HandleTable::lookup(device));
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (overlapped || (!bytesReturned)) {
        SetLastError(ERROR_INVALID_PARAMETER); // synchronous handles need the count
        return FALSE;
    }
    // Both start at zero, so a request that sets neither reports no bytes and gets the general
    // error below.
    uint32_t returned = 0, error = 0;
    bool ok = handle->machine().driverRequest(code, static_cast<const uint8_t*>(inBuffer), inSize,
                                              static_cast<uint8_t*>(outBuffer), outSize, returned,
                                              handle->path(), &error);
    *bytesReturned = returned;
    // The byte count has already been stored at this point, so the caller receives it for a failed
    // request as well.
    if (!ok) {
        // A failure without a code of its own must not leave the caller with error 0, which reads
        // as success.
        SetLastError(error ? error : ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR, HWND, DWORD flags)
{
    // A null class is accepted only together with DIGCF_ALLCLASSES. Failure is
    // INVALID_HANDLE_VALUE here, not null.
    if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<sim::Machine> machine = sim::Machine::current();
    auto set = std::make_shared<DeviceInfoSet>();
    if (classGuid)
        set->interfaceClass = *classGuid;
    bool ours = !classGuid || *classGuid == driverClass();
    // Without the interface flag, or for a foreign class, the set stays empty but its handle is
    // still valid; enumeration then ends at index 0.
    if ((flags & DIGCF_DEVICEINTERFACE) && ours)
        for (int i = 0; i < machine->driverDevices(); ++i)
            set->paths.push_back(sim::ToolsDevice::devicePath(i).toStdString());
    return win32::HandleTable::add(set);
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA, const GUID* interfaceClassGuid,
                                        DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA data)
{
    // The shared pointer keeps the set alive until this call returns, even if its handle is
    // removed meanwhile.
    std::shared_ptr<DeviceInfoSet> set = win32::HandleTable::getAs<DeviceInfoSet>(deviceInfoSet);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || !interfaceClassGuid) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // A foreign class and an index past the end both finish the enumeration in the normal way.
    // With two paths, indexes 0 and 1 succeed and 2 gives ERROR_NO_MORE_ITEMS.
    if (*interfaceClassGuid != driverClass() || memberIndex >= set->paths.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    data->InterfaceClassGuid = *interfaceClassGuid;
    data->Flags = SPINT_ACTIVE;
    // Carries the index plus one to SetupDiGetDeviceInterfaceDetailA, so that a zero-filled
    // structure can be told from the first element: index 0 is stored as 1.
    data->Reserved = ULONG_PTR(memberIndex) + 1;
    return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO deviceInfoSet, PSP_DEVICE_INTERFACE_DATA data,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                             LPDWORD requiredSize, PSP_DEVINFO_DATA)
{
    std::shared_ptr<DeviceInfoSet> set = win32::HandleTable::getAs<DeviceInfoSet>(deviceInfoSet);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved == 0
        || data->Reserved > set->paths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& path = set->paths[data->Reserved - 1];
    // Counted from the offset of DevicePath and not from sizeof, which includes padding. With an
    // offset of 4, a path of 30 characters needs 4 + 30 + 1 = 35 bytes.
    DWORD needed = DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    if (requiredSize)
        *requiredSize = needed;
    if (!detail) {
        // The size has been stored already, so the usual first call with no buffer and size 0
        // learns it from this failure.
        SetLastError(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // cbSize is the size of the fixed structure, not of the whole buffer; that one comes in
    // detailSize.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (detailSize < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // DevicePath is declared with a single element, so the address is taken from the start of the
    // structure to write the full path behind it.
    char* target = reinterpret_cast<char*>(detail) + offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    std::memcpy(target, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet)
{
    // The type is checked before the removal, so a device or mutex handle passed here is refused
    // and stays open.
    if (!win32::HandleTable::getAs<DeviceInfoSet>(deviceInfoSet) || !win32::HandleTable::remove(deviceInfoSet)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
