# The udev rule for the head: desktop access, no ModemManager, /dev/profilometer.
#
# Without HEAD_USB_ID the rule is installed inert, as a comment that says how to switch it on:
# a rule for every CDC-ACM device would give the desktop user modems and other instruments
# too, and point /dev/profilometer at whichever of them came first.
set(HEAD_USB_ID "" CACHE STRING
    "The head's USB vendor and product IDs as vvvv:pppp (udevadm info shows them); empty installs the udev rule inert")
set(UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "The udev rules folder, relative to the install prefix")

if(HEAD_USB_ID)
  string(TOLOWER "${HEAD_USB_ID}" headUsbId)
  if(NOT headUsbId MATCHES "^([0-9a-f][0-9a-f][0-9a-f][0-9a-f]):([0-9a-f][0-9a-f][0-9a-f][0-9a-f])$")
    message(FATAL_ERROR "HEAD_USB_ID '${HEAD_USB_ID}': expected vvvv:pppp, four hex digits each, "
                        "as ID_VENDOR_ID and ID_MODEL_ID in udevadm info")
  endif()
  set(HEAD_USB_VENDOR ${CMAKE_MATCH_1})
  set(HEAD_USB_PRODUCT ${CMAKE_MATCH_2})
  set(RULE_PREFIX "")
  set(RULE_STATE "# Built for the head with the USB ID ${HEAD_USB_VENDOR}:${HEAD_USB_PRODUCT} (cmake -DHEAD_USB_ID=...).")
else()
  set(HEAD_USB_VENDOR vvvv)
  set(HEAD_USB_PRODUCT pppp)
  set(RULE_PREFIX "# ")
  string(CONCAT RULE_STATE
    "# INERT: built without the head's USB IDs, so the rule below is a comment and matches no\n"
    "# device. A rule for every CDC-ACM device would hand modems and other instruments to the\n"
    "# desktop user too, and point /dev/profilometer at whichever of them came first.\n"
    "# To switch it on, read the IDs of the plugged-in head (here /dev/ttyACM0):\n"
    "#   udevadm info --query=property --name=/dev/ttyACM0 | grep -E '^ID_(VENDOR|MODEL)_ID='\n"
    "# then either build again with cmake -DHEAD_USB_ID=vvvv:pppp and install, or copy this file\n"
    "# to /etc/udev/rules.d/70-profilometer.rules (the copy takes its place), put the IDs in for\n"
    "# vvvv and pppp, remove the '# ' before the rule, run 'sudo udevadm control --reload' and\n"
    "# plug the head in again.")
endif()

configure_file(70-profilometer.rules.in ${CMAKE_CURRENT_BINARY_DIR}/70-profilometer.rules @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/70-profilometer.rules DESTINATION ${UDEV_RULES_DIR})
