/*
 * Reads one NB_CFG bit of a node, and a COF/VID status bit beside it, and folds the two into a
 * single status value. The constructor does not repeat the isSupported() check, so that is left to
 * the caller. The object owns both its MSR accessor and its cycling thread.
 */
#include "transition/GfxNbPstateDisModel.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/GfxNbPstateDisTransitionThread.h"

#include <QMutexLocker>

namespace {

constexpr int FIRST_STEPPING_MODEL_4_5 = 3;
constexpr int FIRST_STEPPING_MODEL_6 = 2;

constexpr uint32_t MSR_C001_001F = 0xC001001Fu;  // NB_CFG
constexpr uint32_t MSR_C001_0071 = 0xC0010071u;  // COF/VID status
// A read returns two 32-bit halves, so bit 62 of the register is bit 30 of the high half.
constexpr uint32_t GFXNBPSTATEDIS_HIGH_BIT = 1u << (62 - 32);
constexpr uint32_t C001_0071_BIT22 = 1u << 22;

// The caller owns the clone. Null is a valid result, which status() reports as STATUS_UNREADABLE.
MSR* firstCpuMsr(SystemAccessor* accessor, const Node* node)
{
    if (!accessor || !node || node->cpus.empty())
        return nullptr;
    MSR* msr = accessor->msr(node->cpus.front());
    return msr ? msr->clone() : nullptr;
}

} // namespace

bool GfxNbPstateDisModel::isSupported(SystemAccessor* accessor, const Node* node)
{
    if (!accessor || !node || node->cpus.empty())
        return false;
    CPUID* cpuid = accessor->cpuid(node->cpus.front());
    if (!cpuid)
        return false;
    const CPUFeatures features(cpuid);
    const int model = features.model();
    const int stepping = features.stepping();
    // The first usable stepping depends on the model: stepping 2 is enough for model 6 but not for
    // model 5.
    if (model == 4 || model == 5)
        return stepping >= FIRST_STEPPING_MODEL_4_5;
    if (model == 6)
        return stepping >= FIRST_STEPPING_MODEL_6;
    return false;
}

GfxNbPstateDisModel::GfxNbPstateDisModel(SystemAccessor* accessor, const Node* node)
    : m_thread(new GfxNbPstateDisTransitionThread(this, GfxNbPstateDisTransitionThread::DEFAULT_DWELL_MS,
                                                  GfxNbPstateDisTransitionThread::DEFAULT_DWELL_MS)),
      m_msr(firstCpuMsr(accessor, node))
{
}

// The thread is stopped and joined before the accessor it could use goes.
GfxNbPstateDisModel::~GfxNbPstateDisModel()
{
    m_thread->stopAndWait();
    m_thread.reset();
    m_msr.reset();
}

int GfxNbPstateDisModel::status()
{
    // Held across both reads, so that concurrent calls do not interleave on the one accessor.
    QMutexLocker lock(&m_mutex);
    if (!m_msr)
        return STATUS_UNREADABLE;
    uint32_t high = 0;
    uint32_t low = 0;
    if (!m_msr->read(MSR_C001_001F, high, low, 0, 0, false))
        return STATUS_UNREADABLE;
    // Tested before the second read overwrites high. A clear bit settles the answer, so a failure
    // of the second register matters only when the setting is set.
    if (!(high & GFXNBPSTATEDIS_HIGH_BIT))
        return STATUS_CLEAR;
    if (!m_msr->read(MSR_C001_0071, high, low, 0, 0, false))
        return STATUS_UNREADABLE;
    return (low & C001_0071_BIT22) ? STATUS_SET_BIT22 : STATUS_SET;
}
