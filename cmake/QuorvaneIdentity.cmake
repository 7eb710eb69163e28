# The product's name and the vendor's name, site and address stand once, in core/identity.h; the
# files hosts and users read without running a binary (VST 3's moduleinfo.json, the manual pages,
# the packages) take them from there as QUORVANE_IDENTITY_NAME, _VENDOR, _VENDORURL and
# _VENDOREMAIL.
file(READ ${PROJECT_SOURCE_DIR}/core/identity.h quorvane_identity_text)
foreach(field Name Vendor VendorUrl VendorEmail)
  if(NOT quorvane_identity_text MATCHES "k${field} = \"([^\"]*)\"")
    message(FATAL_ERROR "core/identity.h gives no k${field}")
  endif()
  string(TOUPPER ${field} upper)
  set(QUORVANE_IDENTITY_${upper} "${CMAKE_MATCH_1}")
endforeach()
unset(quorvane_identity_text)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/core/identity.h)
