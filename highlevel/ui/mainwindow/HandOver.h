#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_HANDOVER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_HANDOVER_H

// Marks an ordering between threads that ThreadSanitizer cannot see because it is given by
// Qt's own (uninstrumented) code, such as a posted event travelling from a worker to the GUI
// thread. handOver(object) on the sending side, after the last write, pairs with
// takeOver(object) on the receiving side, before the first read. Outside the thread
// configuration both compile to nothing.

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

inline void handOver(const volatile void* object)
{
    AnnotateHappensBefore(__FILE__, __LINE__, object);
}

inline void takeOver(const volatile void* object)
{
    AnnotateHappensAfter(__FILE__, __LINE__, object);
}
#else
inline void handOver(const volatile void*)
{
}

inline void takeOver(const volatile void*)
{
}
#endif

#endif
