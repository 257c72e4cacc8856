# The ANSI code pages the browser page offers are listed once, in text/code_pages/code_pages.tsv
# (its head says the form). The builds read that list here:
#
# - missionfix_read_code_pages([LIST file]) checks the list and that it and the code-page tables
#   beside it agree (every page listed has its table NUMBER.txt, made by make code-page-tables,
#   and every .txt there is a listed page's), stopping with the line or the file at fault; it
#   sets MISSIONFIX_CODE_PAGE_NUMBERS and MISSIONFIX_CODE_PAGE_TITLES (in the list's order) and
#   MISSIONFIX_CODE_PAGE_DATA (the pages' tables). A build that reads it is configured again
#   when the list changes or a .txt comes or goes.
# - missionfix_code_page_header(TARGET...) writes the numbers and titles as a C++ header,
#   code_page_list.h, for the tests (tests/support/code_pages.cpp) and the Windows tool that
#   makes the tables (tests/door/code_page_tables.cpp).
#
# The page's build reads the list with node too (web/code_page_list.mjs), which makes the page's
# script of it. As a script, this file checks one list alone, as
# tests/unit/code_page_list_test.cmake does on lists of its own:
#
#   cmake -DLIST=text/code_pages/code_pages.tsv -P cmake/code_pages.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

cmake_path(SET MISSIONFIX_CODE_PAGE_LIST NORMALIZE
           "${CMAKE_CURRENT_LIST_DIR}/../text/code_pages/code_pages.tsv")

# Stops with the list's line at fault and what is wrong with it, the words given.
function(missionfix_code_page_fault list line)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${list}:${line}: ${message}")
endfunction()

function(missionfix_read_code_pages)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "LIST" "")
  set(list ${MISSIONFIX_CODE_PAGE_LIST})
  if(arg_LIST)
    get_filename_component(list ${arg_LIST} ABSOLUTE)
  endif()
  cmake_path(GET list PARENT_PATH folder)
  file(READ ${list} content)
  # The list is read as a CMake list of lines, which these would break.
  if(content MATCHES "[][;\\]")
    string(FIND "${content}" "${CMAKE_MATCH_0}" at)
    string(SUBSTRING "${content}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks at)
    math(EXPR at "${at} + 1")
    missionfix_code_page_fault(${list} ${at}
      "holds a semicolon, a square bracket or a backslash, which no line may hold: "
      "CMake reads the file as a list of lines")
  endif()
  string(REPLACE "\n" ";" lines "${content}")

  set(head "code_page\ttitle\twine_locale\tlanguages")
  set(at 0)
  set(headed FALSE)
  set(numbers "")
  set(titles "")
  set(languages "")
  foreach(line IN LISTS lines)
    math(EXPR at "${at} + 1")
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT headed)
      if(NOT line STREQUAL head)
        missionfix_code_page_fault(${list} ${at}
          "the head must name the fields, code_page, title, wine_locale and languages, "
          "each after a tab, not: ${line}")
      endif()
      set(headed TRUE)
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields count)
    if(NOT count EQUAL 4)
      missionfix_code_page_fault(${list} ${at}
        "${count} fields, not the four of code_page, title, wine_locale and languages, "
        "separated by tabs: ${line}")
    endif()
    list(GET fields 0 number)
    list(GET fields 1 title)
    list(GET fields 2 locale)
    list(GET fields 3 spoken)
    if(NOT number MATCHES "^[1-9][0-9]*$")
      missionfix_code_page_fault(${list} ${at} "the code page '${number}' is not a number")
    endif()
    if(number IN_LIST numbers)
      missionfix_code_page_fault(${list} ${at} "code page ${number} is listed twice")
    endif()
    # The tests and the page write the title into their quoted strings as it is.
    if(NOT title MATCHES "^[A-Za-z][A-Za-z0-9 ,.-]* \\(${number}\\)$")
      missionfix_code_page_fault(${list} ${at}
        "the title '${title}' is not a name (letters, digits, blanks, ',', '.', '-'), "
        "a blank and (${number})")
    endif()
    if(NOT locale MATCHES "^[a-z]+_[A-Z]+$")
      missionfix_code_page_fault(${list} ${at}
        "the wine locale '${locale}' is not a language and a country, as en_US")
    endif()
    string(REPLACE " " ";" spoken "${spoken}")
    foreach(language IN LISTS spoken)
      if(NOT language MATCHES "^([a-z]+(-[a-z0-9]+)?|\\*)$")
        missionfix_code_page_fault(${list} ${at}
          "the language '${language}' is not one in lower case (ru), one with a part (zh-tw) "
          "or *, each after one blank")
      endif()
      if(language IN_LIST languages)
        missionfix_code_page_fault(${list} ${at} "the language ${language} is listed twice")
      endif()
      list(APPEND languages ${language})
    endforeach()
    list(APPEND numbers ${number})
    list(APPEND titles ${title})
  endforeach()
  if(NOT numbers)
    message(FATAL_ERROR "${list}: lists no code page")
  endif()
  if(NOT "*" IN_LIST languages)
    message(FATAL_ERROR "${list}: no page has the language *, which takes every tag no page lists")
  endif()

  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB present RELATIVE ${folder} ${folder}/*.txt)
  else()
    file(GLOB present RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  endif()
  set(missing "")
  set(data "")
  foreach(number IN LISTS numbers)
    if(NOT "${number}.txt" IN_LIST present)
      list(APPEND missing ${number}.txt)
    endif()
    list(APPEND data ${folder}/${number}.txt)
  endforeach()
  set(unlisted "")
  foreach(file IN LISTS present)
    string(REGEX REPLACE "\\.txt$" "" number ${file})
    if(NOT number IN_LIST numbers)
      list(APPEND unlisted ${file})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "${folder}: no table ${missing} of a page that ${list} lists "
                        "(make code-page-tables makes the tables)")
  endif()
  if(unlisted)
    list(JOIN unlisted ", " unlisted)
    message(FATAL_ERROR "${folder}: ${unlisted} is the table of no page that ${list} lists: "
                        "list its page there, or remove it")
  endif()

  set(MISSIONFIX_CODE_PAGE_NUMBERS ${numbers} PARENT_SCOPE)
  set(MISSIONFIX_CODE_PAGE_TITLES ${titles} PARENT_SCOPE)
  set(MISSIONFIX_CODE_PAGE_DATA ${data} PARENT_SCOPE)
endfunction()

# The list read, and its numbers and titles written as code_page_list.h into a folder of the
# build that the targets named include.
function(missionfix_code_page_header)
  missionfix_read_code_pages()
  set(rows "")
  foreach(page IN ZIP_LISTS MISSIONFIX_CODE_PAGE_NUMBERS MISSIONFIX_CODE_PAGE_TITLES)
    string(APPEND rows "    {${page_0}, \"${page_1}\"},\n")
  endforeach()
  list(LENGTH MISSIONFIX_CODE_PAGE_NUMBERS count)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/code_page_list)
  file(CONFIGURE OUTPUT ${folder}/code_page_list.h @ONLY CONTENT [=[
// The ANSI code pages the browser page offers, in the order it offers them, from
// text/code_pages/code_pages.tsv: made by the build (cmake/code_pages.cmake), not by hand.
#pragma once

#include <array>

namespace missionfix::testing {

struct ListedCodePage {
    unsigned number;
    // As the page shows it: the page's name and its number in brackets, "Western (1252)".
    const char* title;
};

inline constexpr std::array<ListedCodePage, @count@> kListedCodePages = {{
@rows@}};

} // namespace missionfix::testing
]=])
  foreach(target IN LISTS ARGN)
    target_include_directories(${target} PRIVATE ${folder})
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LIST)
    message(FATAL_ERROR "usage: cmake -DLIST=code_pages.tsv -P code_pages.cmake")
  endif()
  missionfix_read_code_pages(LIST ${LIST})
  list(JOIN MISSIONFIX_CODE_PAGE_NUMBERS " " numbers)
  message(STATUS "${LIST}: code pages ${numbers}")
endif()
