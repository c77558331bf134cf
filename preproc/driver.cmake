# The preproc program: module records, translation of sources with class definitions, the
# C++ header scanner, the generated-text writer and the command loop.
add_library(preproc_driver STATIC
    class_expansion.cpp
    command_loop.cpp
    cpp_class_scanner.cpp
    method_translator.cpp
    module_hash.cpp
    prolog_parser.cpp
    prolog_system.cpp)
target_include_directories(preproc_driver PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(preproc_driver PUBLIC preproc_front)

add_executable(preproc preproc_main.cpp)
target_link_libraries(preproc PRIVATE preproc_driver)

add_executable(preproc_driver_tests
    tests/driver_session_test.cpp)
target_link_libraries(preproc_driver_tests PRIVATE preproc_driver GTest::gtest_main)
gtest_discover_tests(preproc_driver_tests PROPERTIES LABELS unit)

# The generated text read back by the engine's own reader (a test-only link to the engine).
if(TARGET logicore AND EXISTS ${CMAKE_SOURCE_DIR}/engine/services/tests/text_fixture.h)
    add_executable(preproc_engine_read_tests tests/generated_text_read_test.cpp)
    target_include_directories(preproc_engine_read_tests PRIVATE ${CMAKE_SOURCE_DIR}/engine)
    target_link_libraries(preproc_engine_read_tests PRIVATE preproc_driver logicore GTest::gtest GTest::gtest_main)
    gtest_discover_tests(preproc_engine_read_tests PROPERTIES LABELS unit)
endif()

# Read-back test: random plain clauses through preproc, each read by the engine as written and
# as preproc wrote it; and preproc's operator table against the engine's current_op/3.
add_executable(preproc_operator_list tests/operator_list.cpp)
target_link_libraries(preproc_operator_list PRIVATE preproc_front)
add_test(NAME preproc_clause_roundtrip
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/roundtrip/clause_roundtrip.py
                 $<TARGET_FILE:plurn> $<TARGET_FILE:preproc> $<TARGET_FILE:preproc_operator_list>)
set_tests_properties(preproc_clause_roundtrip PROPERTIES LABELS script)

# Sources with op directives through preproc, read back by the engine running their op/3 goals.
add_test(NAME preproc_op_directives
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/operators/op_directives.py
                 $<TARGET_FILE:plurn> $<TARGET_FILE:preproc>)
set_tests_properties(preproc_op_directives PROPERTIES LABELS script)

# Script tests: one scripted session of the program per case file.
file(GLOB preproc_script_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/*.case)
foreach(case_file ${preproc_script_cases})
    get_filename_component(case_name ${case_file} NAME_WE)
    add_test(NAME preproc_script.${case_name}
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/run_script_case.sh $<TARGET_FILE:preproc> ${case_file})
    set_tests_properties(preproc_script.${case_name} PROPERTIES LABELS script)
endforeach()

# Classes with virtual methods through preproc, run by the engine as their sources say (the
# README's example too), from the sources and again from the compiled files.
add_test(NAME preproc_virtual_calls
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/dispatch/virtual_calls.py
                 $<TARGET_FILE:plurn> $<TARGET_FILE:preproc> ${CMAKE_SOURCE_DIR}/README.md)
set_tests_properties(preproc_virtual_calls PROPERTIES LABELS script TIMEOUT 120)

# A class hierarchy edited (a module renamed, a class moved, an override added or removed, a
# base class changed) and sent again, in the same session or a new one that loads the saved
# state: the engine runs a virtual call as a fresh translation does.
add_test(NAME preproc_hierarchy_edits
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/dispatch/hierarchy_edits.py
                 $<TARGET_FILE:plurn> $<TARGET_FILE:preproc>)
set_tests_properties(preproc_hierarchy_edits PROPERTIES LABELS script TIMEOUT 120)
