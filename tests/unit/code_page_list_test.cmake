# The check of the code pages' list and its tables (cmake/code_pages.cmake), which every build
# that reads text/code_pages/code_pages.tsv runs: on lists of this test's own, in folders with
# the tables given, the right ones read and each fault stopped with the line or file it names.
#
#   cmake -DWORK=FOLDER -P code_page_list_test.cmake
cmake_minimum_required(VERSION 3.25)
set(module ${CMAKE_CURRENT_LIST_DIR}/../../cmake/code_pages.cmake)
file(REMOVE_RECURSE ${WORK})

set(head "code_page\ttitle\twine_locale\tlanguages\n")
set(western "1252\tWestern (1252)\ten_US\t*\n")
set(japanese "932\tJapanese (932)\tja_JP\tja")
set(failed "")

# A case: the list is the head, Western's line and the lines of PAGES (with LIST, ${list}
# instead); FILES lie beside it (1252.txt and 932.txt unless given); SAYS is what the check must
# say (blanks and line breaks taken as one blank), FAILS that it must stop.
function(check name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FAILS;LIST" "SAYS" "PAGES;FILES")
  if(NOT arg_LIST)
    set(list "${head}${western}")
    foreach(page IN LISTS arg_PAGES)
      string(APPEND list "${page}\n")
    endforeach()
  endif()
  if(NOT arg_FILES)
    set(arg_FILES 1252.txt 932.txt)
  endif()
  set(folder ${WORK}/${name})
  file(WRITE ${folder}/code_pages.tsv "${list}")
  foreach(file IN LISTS arg_FILES)
    file(WRITE ${folder}/${file} "")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIST=${folder}/code_pages.tsv -P ${module}
                  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  string(REGEX REPLACE "[ \n]+" " " said "${said}")
  string(STRIP "${said}" said)
  if(arg_FAILS AND status EQUAL 0)
    set(wrong "passed")
  elseif(NOT arg_FAILS AND NOT status EQUAL 0)
    set(wrong "stopped")
  elseif(NOT said MATCHES "${arg_SAYS}")
    set(wrong "did not say '${arg_SAYS}'")
  else()
    return()
  endif()
  message("FAILED ${name}: the check ${wrong}:\n${said}")
  set(failed "${failed} ${name}" PARENT_SCOPE)
endfunction()

set(list "# a list\n${head}${western}\n${japanese}\n")
check(agrees LIST SAYS "code pages 1252 932$")
string(REPLACE "\n" "\r\n" list "${list}")
check(agrees_with_crlf LIST SAYS "code pages 1252 932$")
check(page_without_table FAILS PAGES "${japanese}" FILES 1252.txt
      SAYS "no table 932.txt of a page that .* lists")
check(table_of_no_page FAILS PAGES "${japanese}" FILES 1252.txt 932.txt 1250.txt
      SAYS "1250.txt is the table of no page that .* lists")
check(other_text FAILS PAGES "${japanese}" FILES 1252.txt 932.txt notes.txt
      SAYS "notes.txt is the table of no page")
check(other_files_beside PAGES "${japanese}" FILES 1252.txt 932.txt README.md
      SAYS "code pages 1252 932$")

set(list "${head}")
check(no_page FAILS LIST SAYS "lists no code page")
set(list "code_page title wine_locale languages\n${western}")
check(head_with_blanks FAILS LIST SAYS "code_pages.tsv:1: the head must name the fields")
set(list "${western}")
check(no_head FAILS LIST SAYS "code_pages.tsv:1: the head must name the fields")
check(three_fields FAILS PAGES "932\tJapanese (932)\tja_JP"
      SAYS "code_pages.tsv:3: 3 fields, not the four")
check(five_fields FAILS PAGES "${japanese}\t" SAYS "code_pages.tsv:3: 5 fields, not the four")
check(not_a_number FAILS PAGES "x${japanese}"
      SAYS "code_pages.tsv:3: the code page 'x932' is not a number")
check(listed_twice FAILS PAGES "${japanese}" "932\tJapanese (932)\tja_JP\tko"
      SAYS "code_pages.tsv:4: code page 932 is listed twice")
check(title_without_number FAILS PAGES "932\tJapanese\tja_JP\tja"
      SAYS "code_pages.tsv:3: the title 'Japanese' is not a name")
check(title_of_another_number FAILS PAGES "932\tJapanese (936)\tja_JP\tja"
      SAYS "a blank and \\(932\\)")
check(title_with_a_quote FAILS PAGES "932\tJap'anese (932)\tja_JP\tja"
      SAYS "the title 'Jap'anese \\(932\\)'")
check(locale_of_a_tag FAILS PAGES "932\tJapanese (932)\tja-JP\tja"
      SAYS "the wine locale 'ja-JP' is not")
check(language_in_capitals FAILS PAGES "932\tJapanese (932)\tja_JP\tJA"
      SAYS "the language 'JA' is not")
check(two_blanks FAILS PAGES "${japanese}  ja-jp" SAYS "the language '' is not")
check(language_of_two_parts FAILS PAGES "${japanese}-jp-x" SAYS "the language 'ja-jp-x' is not")
check(language_of_two_pages FAILS PAGES "${japanese}" "936\tSimplified Chinese (936)\tzh_CN\tzh ja"
      FILES 1252.txt 932.txt 936.txt SAYS "code_pages.tsv:4: the language ja is listed twice")
set(list "${head}1252\tWestern (1252)\ten_US\ten\n${japanese}\n")
check(no_default FAILS LIST SAYS "no page has the language \\*")
set(list "# one; two\n${head}${western}")
check(semicolon FAILS LIST SAYS "code_pages.tsv:1: holds a semicolon")
set(list "${head}${western}932\tJapanese [932]\tja_JP\tja\n")
check(square_bracket FAILS LIST SAYS "code_pages.tsv:3: holds a semicolon")

if(failed)
  message(FATAL_ERROR "the check of the code pages' list was wrong in:${failed}")
endif()
