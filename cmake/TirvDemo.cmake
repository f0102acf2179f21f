# tirv_add_demo: one call per demo gives it every program the project has for a demo.
#
#   tirv_add_demo(<program> DESCRIBE <function> HEADER <header> SOURCES <source>...)
#
# <function> (declared in <header>, defined in the sources) returns the demo's DemoDescription.
# Makes:
#   <program>-parts    a static library of the sources, linking shader parts and the effects
#                      toolkit (and with them the engine and the image layer), for the programs
#                      below and for tests
#   <program>          the demo itself: playDemo(<function>())
#   <program>-capture  its frame-exact capture with soundtrack: runCapture(<function>(), ...)
# Both programs land in the build directory's top level and run from the repository root.
set(TIRV_DEMO_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

function(tirv_add_demo program)
    cmake_parse_arguments(DEMO "" "DESCRIBE;HEADER" "SOURCES" ${ARGN})
    get_filename_component(header_dir ${DEMO_HEADER} DIRECTORY)
    get_filename_component(DEMO_HEADER_NAME ${DEMO_HEADER} NAME)
    add_library(${program}-parts STATIC ${DEMO_SOURCES})
    target_include_directories(${program}-parts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${header_dir})
    target_link_libraries(${program}-parts PUBLIC tirvshader)

    set(DEMO_PROGRAM ${program})
    configure_file(${TIRV_DEMO_TEMPLATES}/DemoMain.cpp.in ${program}-main.cpp @ONLY)
    configure_file(${TIRV_DEMO_TEMPLATES}/DemoCaptureMain.cpp.in ${program}-capture-main.cpp @ONLY)
    add_executable(${program} ${CMAKE_CURRENT_BINARY_DIR}/${program}-main.cpp)
    target_link_libraries(${program} PRIVATE ${program}-parts)
    add_executable(${program}-capture ${CMAKE_CURRENT_BINARY_DIR}/${program}-capture-main.cpp)
    target_link_libraries(${program}-capture PRIVATE ${program}-parts tirvcapturerun)
    set_target_properties(${program} ${program}-capture PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()
