# Packs a folder of programs for Windows users and zips it, run by the build (cmake -P):
#   ROOT      the repository root, which DATA paths are relative to
#   STAGE     the folder to make (emptied first); the zip holds it under its own name
#   ZIP       the zip to write
#   STRIP     the strip tool; BIN the folder of the built programs
#   PROGRAMS  program names, "|" between: BIN/<name>.exe, stripped into STAGE
#   DLLS      libraries copied beside them
#   README    a text copied as STAGE/README.txt with Windows line ends
#   DATA      files and folders, "|" between, copied to the same paths below STAGE
foreach(variable ROOT STAGE ZIP STRIP BIN PROGRAMS DLLS README)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "Pack.cmake: ${variable} is not set")
    endif()
endforeach()
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
string(REPLACE "|" ";" DATA "${DATA}")
string(REPLACE "|" ";" DLLS "${DLLS}")

file(REMOVE_RECURSE ${STAGE})
file(REMOVE ${ZIP})
file(MAKE_DIRECTORY ${STAGE})
foreach(program ${PROGRAMS})
    execute_process(COMMAND ${STRIP} -o ${STAGE}/${program}.exe ${BIN}/${program}.exe
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Pack.cmake: cannot strip ${BIN}/${program}.exe")
    endif()
endforeach()
file(COPY ${DLLS} DESTINATION ${STAGE})
foreach(path ${DATA})
    get_filename_component(parent ${path} DIRECTORY)
    file(COPY ${ROOT}/${path} DESTINATION ${STAGE}/${parent})
endforeach()
# Windows line ends: Notepad shows it as written.
file(READ ${README} text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${STAGE}/README.txt "${text}")

get_filename_component(folder ${STAGE} NAME)
get_filename_component(parent ${STAGE} DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${folder}
                WORKING_DIRECTORY ${parent} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Pack.cmake: cannot write ${ZIP}")
endif()
