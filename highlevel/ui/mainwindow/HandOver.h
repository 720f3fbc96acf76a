#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_HANDOVER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_HANDOVER_H

// Marks an ordering between threads that ThreadSanitizer cannot see because it is given by
// Qt's own (uninstrumented) code, such as a posted event travelling from a worker to the GUI
// thread. handOver(object) on the sending side, after the last write, pairs with
// takeOver(object) on the receiving side, before the first read. Outside the thread
// configuration both compile to nothing.
//
// QtQueueScope covers a call that only puts an event into Qt's queue from a worker: Qt
// orders its queue with its own lock, which ThreadSanitizer cannot see, so while the scope
// lasts the calling thread's accesses inside Qt (the queue's copies and reallocations) are
// not recorded. Nothing of ours may run inside it.

#if defined(__SANITIZE_THREAD__)
#define VANTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTREL_THREAD_SANITIZER 1
#endif
#endif

#ifdef VANTREL_THREAD_SANITIZER
extern "C" void AnnotateHappensBefore(const char* file, int line, const volatile void* address);
extern "C" void AnnotateHappensAfter(const char* file, int line, const volatile void* address);
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);

inline void handOver(const volatile void* object)
{
    AnnotateHappensBefore(__FILE__, __LINE__, object);
}

inline void takeOver(const volatile void* object)
{
    AnnotateHappensAfter(__FILE__, __LINE__, object);
}

class QtQueueScope
{
public:
    QtQueueScope()
    {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~QtQueueScope()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
    QtQueueScope(const QtQueueScope&) = delete;
    QtQueueScope& operator=(const QtQueueScope&) = delete;
};
#else
inline void handOver(const volatile void*)
{
}

inline void takeOver(const volatile void*)
{
}

class QtQueueScope
{
public:
    QtQueueScope() = default;
    QtQueueScope(const QtQueueScope&) = delete;
    QtQueueScope& operator=(const QtQueueScope&) = delete;
};
#endif

#endif
