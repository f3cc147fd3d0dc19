// Ids of the console's resources, shared by the resource script and the C++ code.
// Plain numbers only: windres and the compiler both read this file.
#pragma once

// Dialog templates.
#define IDD_ABOUT 100
#define IDD_CONSOLE 102
#define IDD_SETTINGS 130
#define IDD_ADMIN_PASSWORD 166
#define IDD_CHANGE_ADMIN_PASSWORD 167
#define IDD_DELETE_ACCOUNT 170
#define IDD_ADD_ACCOUNT 171
#define IDD_ACCOUNT_PASSWORD 172
#define IDD_SEND_LOG 174
#define IDD_SERVER_LIST 200
#define IDD_SERVER_ENTRY 201
#define IDD_ACCOUNT_LIST 202
#define IDD_PASSWORD_POLICY 203

// Icons; the button icons are named by the command they stand for.
#define IDI_APP 128
#define IDI_ADD_ACCOUNT 141
#define IDI_EDIT_ACCOUNT 142
#define IDI_DELETE_ACCOUNT 143
#define IDI_SETTINGS 149
#define IDI_LIST_ACCOUNTS 159
#define IDI_CHANGE_ADMIN_PASSWORD 161
#define IDI_LOGIN 173
#define IDI_SEND_LOG 175
#define IDI_ADMIN_PASSWORD 176
#define IDI_RESTART 178

// The banner picture of the console window, drawn for 100 %, 150 % and 200 % display scales.
#define IDB_BANNER 177
#define IDB_BANNER_150 190
#define IDB_BANNER_200 191

// The pointing hand shown over the status line.
#define IDCUR_HAND 151

// The tray icon's menu; its number is also the tray icon's id.
#define IDR_TRAY_MENU 142

// Text of the system menu's About item.
#define IDS_ABOUT_MENU 101

// The status line of an auto-monitor switched off.
#define IDS_MONITOR_OFF 120

// The message pane's context menu, its commands and the texts of saving the pane.
#define IDR_PANE_MENU 180
#define IDM_PANE_COPY 32771
#define IDM_PANE_SELECT_ALL 32772
#define IDM_PANE_SAVE 32773
#define IDM_PANE_CLEAR 32774
#define IDM_PANE_UNDO_CLEAR 32775
#define IDS_PANE_SAVE_TITLE 102
#define IDS_PANE_SAVE_FILTER 103
#define IDS_PANE_SAVE_FAILED 104
#define IDS_PANE_SAVE_HEADING 105
#define IDS_PANE_NO_SERVER 106

// The line after a failed run's error: the server and port, then why in plain words.
#define IDS_REASON_LINE 300
#define IDS_REASON_NO_SOCKET 301
#define IDS_REASON_NAME_NOT_FOUND 302
#define IDS_REASON_NAME_LOOKUP_TIMED_OUT 303
#define IDS_REASON_REFUSED 304
#define IDS_REASON_NO_ROUTE 305
#define IDS_REASON_CONNECT_TIMED_OUT 306
#define IDS_REASON_CONNECT_FAILED 307
#define IDS_REASON_NO_REPLY 308
#define IDS_REASON_CLOSED_BY_SERVER 309
#define IDS_REASON_UNEXPECTED_REPLY 310
#define IDS_REASON_SESSION_LIMIT 311

// Commands: the system menu's About item, the tray menu's exit item, the help key.
#define IDM_ABOUT 16
// The server list, from the system menu and the tray menu; a system menu command keeps its
// low four bits zero.
#define IDM_SERVER_LIST 32
// The account list, from the system menu.
#define IDM_ACCOUNT_LIST 48
// The password policy, from the system menu.
#define IDM_PASSWORD_POLICY 32784
#define ID_APP_EXIT 57665
#define ID_HELP 57670

// Controls without an id of their own (labels, icons, the banner).
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Console window (IDD_CONSOLE).
#define IDC_PANE 1000
#define IDC_ADD_ACCOUNT 1001
#define IDC_EDIT_ACCOUNT 1002
#define IDC_DELETE_ACCOUNT 1003
#define IDC_SETTINGS 1005
#define IDC_LIST_ACCOUNTS 1015
#define IDC_STATUS_LINE 1040
#define IDC_LOGIN 1061
#define IDC_CHANGE_ADMIN_PASSWORD 1062
#define IDC_GROUP_ACCOUNTS 1064
#define IDC_GROUP_MONITOR 1065
#define IDC_GROUP_ADMIN 1067
#define IDC_GROUP_MESSAGES 1068
#define IDC_SEND_LOG 1080
#define IDC_GROUP_AUTO_MONITOR 1083
#define IDC_RESTART 1084

// Add account (IDD_ADD_ACCOUNT).
#define IDC_ADD_ACCOUNT_NAME 1076
#define IDC_ADD_ACCOUNT_PASSWORD 1077
#define IDC_ADD_ACCOUNT_CONFIRM 1078

// New password of an account (IDD_ACCOUNT_PASSWORD).
#define IDC_ACCOUNT_PASSWORD_NAME 1019
#define IDC_ACCOUNT_PASSWORD_NEW 1057
#define IDC_ACCOUNT_PASSWORD_CONFIRM 1073

// Delete account (IDD_DELETE_ACCOUNT).
#define IDC_DELETE_ACCOUNT_NAME 1079

// Settings (IDD_SETTINGS).
#define IDC_SETTINGS_INTERVAL 1019
#define IDC_SETTINGS_LAUNCH_ON_STARTUP 1034
#define IDC_SETTINGS_START_IN_TRAY 1035
#define IDC_SETTINGS_SERVER_ADDRESS 1045

// Administrator password (IDD_ADMIN_PASSWORD).
#define IDC_ADMIN_PASSWORD 1019

// Change the administrator password (IDD_CHANGE_ADMIN_PASSWORD).
#define IDC_NEW_ADMIN_PASSWORD 1048
#define IDC_CONFIRM_ADMIN_PASSWORD 1075

// Send the server log (IDD_SEND_LOG).
#define IDC_SEND_LOG_RECIPIENT 1019

// Server list (IDD_SERVER_LIST).
#define IDC_SERVER_LIST_VIEW 1200
#define IDC_SERVER_ADD 1201
#define IDC_SERVER_EDIT 1202
#define IDC_SERVER_REMOVE 1203
#define IDC_SERVER_MOVE_UP 1204
#define IDC_SERVER_MOVE_DOWN 1205
#define IDC_SERVER_EXPORT 1206
#define IDC_SERVER_IMPORT 1207

// Account list (IDD_ACCOUNT_LIST).
#define IDC_ACCOUNT_FILTER 1220
#define IDC_ACCOUNT_LIST_VIEW 1221
#define IDC_ACCOUNT_COUNT 1222
#define IDC_ACCOUNT_REFRESH 1223
#define IDC_ACCOUNT_EXPORT 1224
#define IDC_ACCOUNT_DELETE 1225
#define IDC_ACCOUNT_PROGRESS 1226
#define IDC_ACCOUNT_STOP 1227
#define IDC_ACCOUNT_SET_PASSWORD 1320

// One server of the list (IDD_SERVER_ENTRY).
#define IDC_SERVER_NAME 1210
#define IDC_SERVER_ADDRESS 1211
#define IDC_SERVER_ADDRESS_WARNING 1212
#define IDC_SERVER_PORT 1213
#define IDC_SERVER_INTERVAL 1214
#define IDC_SERVER_MONITORING 1215

// Texts of the server list: the menu item, the list's columns, the refusals of an entry and
// of an imported file, the file dialogs.
#define IDS_SERVER_LIST_MENU 400
#define IDS_SERVER_COLUMN_NAME 401
#define IDS_SERVER_COLUMN_ADDRESS 402
#define IDS_SERVER_COLUMN_PORT 403
#define IDS_SERVER_COLUMN_INTERVAL 404
#define IDS_SERVER_COLUMN_MONITORING 405
#define IDS_SERVER_MONITORING_ON 406
#define IDS_SERVER_MONITORING_OFF 407
#define IDS_SERVER_INTERVAL_NOT_INTEGER 410
#define IDS_SERVER_PORT_NOT_INTEGER 411
#define IDS_SERVER_EMPTY_NAME 412
#define IDS_SERVER_NAME_TOO_LONG 413
#define IDS_SERVER_NAME_HAS_CONTROL 414
#define IDS_SERVER_DUPLICATE_NAME 415
#define IDS_SERVER_EMPTY_ADDRESS 416
#define IDS_SERVER_ADDRESS_TOO_LONG 417
#define IDS_SERVER_ADDRESS_HAS_BLANK 418
#define IDS_SERVER_BAD_PORT 419
#define IDS_SERVER_TOO_MANY 420
#define IDS_SERVER_FILE_TOO_LARGE 430
#define IDS_SERVER_FILE_NOT_UTF8 431
#define IDS_SERVER_FILE_BAD_HEADER 432
#define IDS_SERVER_FILE_WRONG_FIELD_COUNT 433
#define IDS_SERVER_FILE_BAD_PORT 434
#define IDS_SERVER_FILE_BAD_INTERVAL 435
#define IDS_SERVER_FILE_BAD_MONITORING 436
#define IDS_SERVER_FILE_UNCLOSED_QUOTE 437
#define IDS_SERVER_FILE_LINE 438
#define IDS_SERVER_IMPORT_REFUSED 439
#define IDS_SERVER_IMPORT_MORE 440
#define IDS_SERVER_IMPORT_EMPTY 441
#define IDS_SERVER_FILE_READ_FAILED 442
#define IDS_SERVER_FILE_WRITE_FAILED 443
#define IDS_SERVER_FILE_FILTER 444
#define IDS_SERVER_EXPORT_TITLE 445
#define IDS_SERVER_IMPORT_TITLE 446

// Account list texts.
#define IDS_ACCOUNT_LIST_MENU 460
#define IDS_ACCOUNT_COLUMN_NAME 461
#define IDS_ACCOUNT_COUNT 462
#define IDS_ACCOUNT_COUNT_FILTERED 463
#define IDS_ACCOUNT_LISTING 464
#define IDS_ACCOUNT_LIST_FAILED 465
#define IDS_ACCOUNT_FILE_FILTER 466
#define IDS_ACCOUNT_EXPORT_TITLE 467
#define IDS_ACCOUNT_FILE_WRITE_FAILED 468
#define IDS_ACCOUNT_DELETE_ONE 469
#define IDS_ACCOUNT_DELETE_MANY 470
#define IDS_ACCOUNT_DELETING 471
// The pane's one line for the accounts of a listing the window took: complete, or cut short.
#define IDS_ACCOUNT_LIST_PANE_SUMMARY 474
#define IDS_ACCOUNT_LIST_PANE_UNFINISHED 475

// Password policy (IDD_PASSWORD_POLICY).
#define IDC_POLICY_ENABLED 1300
#define IDC_POLICY_MIN_LENGTH 1301
#define IDC_POLICY_LOWER 1302
#define IDC_POLICY_UPPER 1303
#define IDC_POLICY_DIGIT 1304
#define IDC_POLICY_SYMBOL 1305
#define IDC_POLICY_NO_ACCOUNT_NAME 1306
#define IDC_POLICY_SAMPLE 1307
#define IDC_POLICY_GENERATE 1308

// Password policy texts: the menu item, the dialog's refusals, and the account dialogs'
// refusal of a password, one text for each rule.
#define IDS_POLICY_MENU 480
#define IDS_POLICY_LENGTH_OUT_OF_RANGE 481
#define IDS_POLICY_RANDOM_FAILED 482
#define IDS_POLICY_REFUSED_CAPTION 483
#define IDS_POLICY_TOO_SHORT 484
#define IDS_POLICY_NO_LOWER 485
#define IDS_POLICY_NO_UPPER 486
#define IDS_POLICY_NO_DIGIT 487
#define IDS_POLICY_NO_SYMBOL 488
#define IDS_POLICY_HOLDS_ACCOUNT_NAME 489

// The account list's context menu: its items and their commands.
#define IDS_ACCOUNT_MENU_SET_PASSWORD 472
#define IDS_ACCOUNT_MENU_DELETE 473
#define IDM_ACCOUNT_SET_PASSWORD 32776
#define IDM_ACCOUNT_DELETE 32777
