# Calendar dates as day numbers, for the Debian changelog's trailer lines
# (changelog-to-debian.cmake) and for the packages' date when neither the
# environment nor git gives one (cpack-project-config.cmake.in).

# Days since 1970-01-01 of a Gregorian date from year 1 on (H. Hinnant's
# days_from_civil, with the year starting in March so that a leap day is
# the year's last).
function(days_from_civil year month day out)
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  math(EXPR mp "(${month} + 9) % 12")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()
