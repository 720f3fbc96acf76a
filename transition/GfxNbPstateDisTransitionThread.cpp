/*
 * Waits out the set period and then the clear period in each step.
 */
#include "transition/GfxNbPstateDisTransitionThread.h"

GfxNbPstateDisTransitionThread::GfxNbPstateDisTransitionThread(GfxNbPstateDisModel* model, int setFor,
                                                               int clearFor)
    : m_model(model), m_setFor(setFor), m_clearFor(clearFor), m_mode(0)
{
}

GfxNbPstateDisTransitionThread::~GfxNbPstateDisTransitionThread()
{
    // Joined here because the running thread calls step(), which needs this class's members.
    stopAndWait();
}

void GfxNbPstateDisTransitionThread::step()
{
    sleepUnlessStopped(m_setFor);
    sleepUnlessStopped(m_clearFor);
}
