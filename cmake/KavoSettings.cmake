# Build settings written into a generated header. They are never logged.
set(KAVO_SERVER_ADDRESS "http://127.0.0.1:8080" CACHE STRING "Base address of the resource server")

# Bundle cipher (AES-128-CBC, zero padding) and the text cipher of the downloaded code: 32 hex digits each.
# Stored bundles depend on these values; a release build sets its own.
set(KAVO_BUNDLE_AES_KEY "5f1c9a3e7b20d4468e0af73c91b25d6e" CACHE STRING "Bundle AES-128 key (32 hex digits)")
set(KAVO_BUNDLE_AES_IV "c27e04b9135af8d2667c3e9a0b41f58d" CACHE STRING "Bundle AES-128 IV (32 hex digits)")
set(KAVO_TEXT_AES_KEY "9d3b60e2a4c81f57b0e6d92c3a7f1548" CACHE STRING "Text AES-128 key (32 hex digits)")
set(KAVO_TEXT_AES_IV "17a8e5c04f2db6930c5e81a7f64b29d3" CACHE STRING "Text AES-128 IV (32 hex digits)")
# The byte that scrambled bundle streams are combined with (0-255).
set(KAVO_BUNDLE_STREAM_KEY "173" CACHE STRING "One-byte XOR key of scrambled bundle streams (0-255)")

# "aabb..." (32 hex digits) -> "0xaa, 0xbb, ..." for an array initialiser.
function(kavo_hex16_to_bytes name out)
  set(hex "${${name}}")
  if(NOT hex MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${name} must hold exactly 32 hex digits")
  endif()
  string(LENGTH "${hex}" length)
  if(NOT length EQUAL 32)
    message(FATAL_ERROR "${name} must hold exactly 32 hex digits")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " bytes "${hex}")
  string(REGEX REPLACE ", $" "" bytes "${bytes}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

kavo_hex16_to_bytes(KAVO_BUNDLE_AES_KEY KAVO_BUNDLE_AES_KEY_BYTES)
kavo_hex16_to_bytes(KAVO_BUNDLE_AES_IV KAVO_BUNDLE_AES_IV_BYTES)
kavo_hex16_to_bytes(KAVO_TEXT_AES_KEY KAVO_TEXT_AES_KEY_BYTES)
kavo_hex16_to_bytes(KAVO_TEXT_AES_IV KAVO_TEXT_AES_IV_BYTES)
if(NOT KAVO_BUNDLE_STREAM_KEY MATCHES "^[0-9]+$" OR KAVO_BUNDLE_STREAM_KEY GREATER 255)
  message(FATAL_ERROR "KAVO_BUNDLE_STREAM_KEY must be a number from 0 to 255")
endif()
if(NOT KAVO_SERVER_ADDRESS MATCHES "^https?://[^/]+$")
  message(FATAL_ERROR "KAVO_SERVER_ADDRESS must be http:// or https:// and a host, without a trailing slash")
endif()


# The Ed25519 public key (64 hex digits, raw 32 bytes) the downloadable module's signature is checked
# against. Empty: configure makes a throw-away key pair in the build folder and trusts its public half; the
# private half stays there and signs the sample module. A release build sets the key of its signing
# service and KAVO_MODULE_SIGNING_KEY to sign the sample with (or leaves the sample unsigned).
set(KAVO_MODULE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key of the downloadable module (64 hex digits)")
set(KAVO_MODULE_SIGNING_KEY "" CACHE FILEPATH "PEM private key that signs the sample module (optional)")
if(KAVO_MODULE_PUBLIC_KEY STREQUAL "")
  set(KAVO_MODULE_KEY_DIR ${CMAKE_CURRENT_BINARY_DIR}/module-key)
  set(kavo_module_private ${KAVO_MODULE_KEY_DIR}/module_signing_key.pem)
  set(kavo_module_public_der ${KAVO_MODULE_KEY_DIR}/module_signing_key.pub.der)
  if(NOT EXISTS ${kavo_module_private} OR NOT EXISTS ${kavo_module_public_der})
    find_program(KAVO_OPENSSL openssl REQUIRED)
    file(MAKE_DIRECTORY ${KAVO_MODULE_KEY_DIR})
    file(CHMOD ${KAVO_MODULE_KEY_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    execute_process(COMMAND ${KAVO_OPENSSL} genpkey -algorithm ed25519 -out ${kavo_module_private}
      RESULT_VARIABLE kavo_rc ERROR_VARIABLE kavo_err)
    if(NOT kavo_rc EQUAL 0)
      message(FATAL_ERROR "could not generate the module signing key: ${kavo_err}")
    endif()
    file(CHMOD ${kavo_module_private} FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    execute_process(COMMAND ${KAVO_OPENSSL} pkey -in ${kavo_module_private} -pubout -outform DER
      -out ${kavo_module_public_der} RESULT_VARIABLE kavo_rc ERROR_VARIABLE kavo_err)
    if(NOT kavo_rc EQUAL 0)
      message(FATAL_ERROR "could not extract the module public key: ${kavo_err}")
    endif()
  endif()
  # SubjectPublicKeyInfo of Ed25519: a 12-byte header, then the 32 raw key bytes.
  file(READ ${kavo_module_public_der} kavo_der HEX)
  string(LENGTH "${kavo_der}" kavo_der_length)
  if(NOT kavo_der_length EQUAL 88)
    message(FATAL_ERROR "unexpected Ed25519 public key file ${kavo_module_public_der}")
  endif()
  string(SUBSTRING "${kavo_der}" 24 64 KAVO_MODULE_PUBLIC_KEY_EFFECTIVE)
  set(KAVO_MODULE_SIGNING_KEY_EFFECTIVE ${kavo_module_private})
else()
  set(KAVO_MODULE_PUBLIC_KEY_EFFECTIVE "${KAVO_MODULE_PUBLIC_KEY}")
  set(KAVO_MODULE_SIGNING_KEY_EFFECTIVE "${KAVO_MODULE_SIGNING_KEY}")
endif()
if(NOT KAVO_MODULE_PUBLIC_KEY_EFFECTIVE MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "KAVO_MODULE_PUBLIC_KEY must hold exactly 64 hex digits")
endif()
string(LENGTH "${KAVO_MODULE_PUBLIC_KEY_EFFECTIVE}" kavo_key_length)
if(NOT kavo_key_length EQUAL 64)
  message(FATAL_ERROR "KAVO_MODULE_PUBLIC_KEY must hold exactly 64 hex digits")
endif()
string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " KAVO_MODULE_PUBLIC_KEY_BYTES
  "${KAVO_MODULE_PUBLIC_KEY_EFFECTIVE}")
string(REGEX REPLACE ", $" "" KAVO_MODULE_PUBLIC_KEY_BYTES "${KAVO_MODULE_PUBLIC_KEY_BYTES}")

set(KAVO_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kavo_build_settings.h.in
  ${KAVO_GENERATED_DIR}/kavo_build_settings.h @ONLY)
set(KAVO_GENERATED_HEADERS ${KAVO_GENERATED_DIR}/kavo_build_settings.h)
