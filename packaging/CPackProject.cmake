# Read by cpack when it makes a package. A package is installed by people who trust its
# publisher, so its launcher must not trust the throw-away key a developer's build makes for
# itself: such a build makes no package, except the one the test suite installs and removes
# again on its own machine (it sets TANDREL_PACKAGE_TEST=1).
if(CPACK_TANDREL_UPDATE_KEY STREQUAL "dev" AND NOT "$ENV{TANDREL_PACKAGE_TEST}" STREQUAL "1")
    message(FATAL_ERROR
        "This build trusts its own update signing key (update-signing/ in the build folder). "
        "Configure the package build with -DTANDREL_UPDATE_SIGNING_KEY=<publisher's key.pem>, "
        "or with -DTANDREL_UPDATE_DEV_KEY=OFF for a package without self-update; "
        "`make package` does this.")
endif()
