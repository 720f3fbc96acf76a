# Settings every subsystem and test compiles with.
add_library(vantrel_common INTERFACE)
target_include_directories(vantrel_common INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(vantrel_common INTERFACE
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Xml Boost::headers Threads::Threads)
target_compile_definitions(vantrel_common INTERFACE
  VANTREL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  VANTREL_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  VANTREL_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  VANTREL_VERSION_TWEAK=${PROJECT_VERSION_TWEAK}
  VANTREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

set(VANTREL_SUBSYSTEMS "")

# vantrel_subsystem(<target> <dir>): an OBJECT library of every source (.cpp, .ui, .qrc)
# under <dir>.
function(vantrel_subsystem target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h
    ${CMAKE_SOURCE_DIR}/${dir}/*.ui ${CMAKE_SOURCE_DIR}/${dir}/*.qrc)
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC vantrel_common)
  set(VANTREL_SUBSYSTEMS ${VANTREL_SUBSYSTEMS} ${target} PARENT_SCOPE)
endfunction()
