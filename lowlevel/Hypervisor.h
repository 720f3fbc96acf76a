#ifndef VANTREL_LOWLEVEL_HYPERVISOR_H
#define VANTREL_LOWLEVEL_HYPERVISOR_H

class CPUID;

// What CPUID reports about a hypervisor. The topology uses only the present flag: under
// any hypervisor the node and package registers cannot be trusted.
class Hypervisor
{
public:
    enum Kind { KIND_NONE = 0, KIND_XEN = 1, KIND_VMWARE = 2, KIND_MS = 3, KIND_OTHER = 4 };

    // The signatures of leaf 4000_0000h (EBX, ECX, EDX).
    static const char* const SIGNATURE_XEN;
    static const char* const SIGNATURE_VMWARE;
    static const char* const SIGNATURE_MS;

    explicit Hypervisor(CPUID* cpuid, int present = 0, int kind = KIND_NONE);
    virtual ~Hypervisor();

    CPUID* cpuid() const { return m_cpuid; }
    int present() const { return m_present; }
    int kind() const { return m_kind; }

private:
    CPUID* m_cpuid;
    int m_present;
    int m_kind;
};

// Never null; the caller deletes the result. A null accessor, a processor without the
// hypervisor bit or an empty signature yield a Hypervisor that is not present.
Hypervisor* detectHypervisor(CPUID* cpuid);

#endif
