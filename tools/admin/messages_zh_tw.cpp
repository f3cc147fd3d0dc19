// The program's own texts in Traditional Chinese.
#include "messages.h"

namespace pelorin::admin {

namespace {

// Pairs each Text key with its Traditional Chinese template. Numbered markers such as {1}, {2} and
// {3} are positional slots filled by the caller. The slot numbers need not appear in order: the
// unset-variable text puts {2} before {1}, and the command-line password text uses {1} twice. The
// usage entry is a raw string literal, so its line breaks and indentation are printed exactly as
// laid out, and its single {1} slot sits in the exit-status section. Strings stay UTF-8 as written
// in the source.
constexpr TextEntry kTexts[] = {
    {Text::kUsage, R"(用法：pelorin-admin [選項] 指令 [參數]

經由 TCP 上的管理對話管理 Tarvose 郵件伺服器，供指令稿、cron 排程與監控系統使用。

指令：
  login               檢查管理者密碼 (NONE)
  passwd              變更管理者密碼 (APWD)；會詢問新密碼
  add ACCOUNT         新增郵件帳號 (AUSR)；會詢問其密碼
  edit ACCOUNT        設定郵件帳號的密碼 (EUSR)；會詢問密碼
  delete ACCOUNT      刪除郵件帳號 (DUSR)
  list                列出郵件帳號 (QUSR)
  send-log RECIPIENT  寄出伺服器的系統記錄 (VLOG)；不含「@」的 RECIPIENT
                      會補上「@」與伺服器名稱
  restart             重新啟動郵件伺服器 (RSTA)
  probe               一次存活檢查 (TEST)，輸出監控外掛程式格式的狀態行
  watch               每隔 --interval 秒檢查一次，直到按下 Ctrl+C；多個 -H 或
                      --servers FILE 可同時監看多部伺服器，各依自己的間隔
  import FILE         新增 FILE 中的每個帳號（每一列一個 AUSR）
  reset-passwords FILE
                      為 FILE 中的每個帳號設定新密碼（每一列一個 EUSR）

連線：
  -s, -H, --server HOST   郵件伺服器（未設定 PELORIN_SERVER 時必須指定）；
                          watch 可指定多次，最多 1000 部
  --servers FILE          watch：監看主控台匯出的伺服器清單（CSV：
                          name,address,port,interval,monitoring）中開啟監控的伺服器，
                          各依自己的間隔，除非指定了 -i
  -p, --port N            TCP 連接埠，1-65535（預設 25）
  -4, --ipv4              只以 IPv4 連線
  -6, --ipv6              只以 IPv6 連線（預設：IPv4，伺服器只有 IPv6 位址時用 IPv6）
  -t, --timeout SECONDS[:STATE]
                          一次執行（從連線到道別）的總期限（probe 與 watch 預設 10）；
                          超過時 probe 的狀態為 STATE（ok、warning、critical、unknown；
                          預設 critical）。每一行回應仍有工作階段自己的 10 秒期限。

密碼（絕不從命令列取得；未指定來源時，會在終端機上不回顯地詢問，新密碼詢問兩次）：
  --password-file FILE            管理者密碼取自 FILE
  --password-env VAR              管理者密碼取自環境變數 VAR
  --new-password-file FILE        passwd：新管理者密碼取自 FILE
  --new-password-env VAR          passwd：新管理者密碼取自 VAR
  --account-password-file FILE    add、edit：帳號密碼取自 FILE
  --account-password-env VAR      add、edit：帳號密碼取自 VAR
  檔案內容整份使用，只去掉結尾的一個換行（LF 或 CR LF）。

輸出：
  -q, --quiet             只輸出錯誤與警告行，這些行寫到標準錯誤：順利完成時
                          什麼都不輸出（watch：只輸出不是 OK 的檢查；probe 一律
                          輸出狀態行）
  --json                  每行一個 JSON 物件：{"time":..,"kind":..,"text":..}
                          （time 為 UTC、ISO 8601；kind 為 sent、reply（帶 "code"）、
                          local、error、warning，最後是 result，帶 "exit"、"code"、
                          list 的 "accounts"、probe 的 "state"），連同錯誤全部寫到
                          標準輸出；任何用法錯誤都是帶 "usage":true 的 result
  --format names|csv|json
                          list：標準輸出只列出帳號，每行一個名稱（names），
                          或是以 "account" 為標題列的 CSV（csv）；json 即 --json
  --lang zh-TW|en         本程式自身文字的語言（預設依地區設定：LC_ALL、
                          LC_MESSAGES、LANG；Windows 上依使用者介面語言）
  各行與主控台訊息窗格相同："[HH:MM:SS] " 加上文字，密碼以遮罩顯示。送出、收到與
  本機的行寫到標準輸出；錯誤與警告行、執行失敗的原因以及本程式自身的訊息寫到標準
  錯誤。各串流是終端機且未設定 NO_COLOR 時，依種類上色。

監控（probe、watch）：
  -w, --warning RANGE     來回時間（秒）落在此範圍為 WARNING（預設 1）
  -c, --critical RANGE    來回時間（秒）落在此範圍為 CRITICAL（預設 5）
                          RANGE 採監控外掛程式的寫法：10（超過 10）、10:（低於 10）、
                          ~:10（超過 10）、10:20（範圍外）、@10:20（範圍內）；
                          凡是 CRITICAL 的值也必須是 WARNING。只給 -c 時，
                          WARNING 的預設 1 不相容就改用 CRITICAL 的範圍；
                          只給 -w 時，CRITICAL 的預設 5 不相容就不設 CRITICAL
  -i, --interval SECONDS  watch：從一次檢查開始到下一次開始的間隔，1-86400（預設 120）
  --metrics-file PATH     watch：每次檢查後把指標以 Prometheus 文字格式寫入 PATH，
                          整份替換（供 node_exporter 的 textfile collector 讀取）
  probe 輸出一行，例如
    SMTP OK - 220 問候訊息，0.012 秒 | time=0.012345s;1;5;0 connect=0.000210s;;;0 ...
  watch 每次檢查輸出一行（多部伺服器時行首加上「名稱: 」）；無法連上伺服器時響鈴
  （僅限終端機）；按 Ctrl+C 以結束狀態 0 結束。

從檔案處理帳號（import、reset-passwords）：
  FILE 是 UTF-8 的 CSV（可有位元組順序記號），標題列為「account,password」，每列
  一個帳號；密碼欄空白的帳號會自動產生密碼。程式先檢查整個檔案（帳號名稱、Big5
  字碼頁 950、重複的帳號、以一次 QUSR 取得的伺服器帳號清單、密碼原則），列出每一
  個被拒的列及其行號；除非指定 --skip-refused，否則不傳送任何指令。之後每列傳送
  一個指令，並在標準輸出列出每列的結果（行號、帳號、結果；絕不顯示密碼）。
  --skip-refused          傳送通過檢查的列，略過被拒的列（結束狀態 1）
  --result FILE           把每列的結果隨時附加到 FILE（CSV：row、account、outcome、
                          server_line；絕不含密碼）；以相同的 FILE 再執行同一指令，
                          即可接續中斷的執行，已完成、已被拒或（import）已在伺服器
                          清單中的列都不會再傳送
  --generated-passwords FILE
                          為空白的密碼欄產生密碼，並把帳號與密碼寫入 FILE（與輸入
                          相同的 CSV，可直接交給 reset-passwords），FILE 為新建且只有
                          您能讀取；既有的 FILE 只有接續的執行才會附加
  --rate N                每秒傳送的指令數，1-1000（預設 10）
  --min-length N          密碼原則：至少 N 個字元（1-64）
  --require lower,upper,digit,symbol
                          密碼原則：每個密碼必須包含的字元類別
  --no-name-in-password   密碼原則：密碼中不得含有帳號名稱
                          （未指定以上任一選項時不檢查密碼原則；產生的密碼遵循原則，
                          且至少 16 個字元）

其他：
  -h, --help              本說明
  -V, --version           程式版本

結束狀態：
  0   對話完成（「{1}」）
  1   伺服器給了其他回應（拒絕密碼、拒絕指令）；import 與 reset-passwords：
      有列未通過檢查、被伺服器拒絕或被略過
  2   無法連上伺服器
  64  用法錯誤（未知的選項或指令、缺少參數、無法使用的密碼）
  130 被 Ctrl+C 中斷
  probe：0 OK、1 WARNING、2 CRITICAL（包括無法連上伺服器）、
         3 UNKNOWN（用法錯誤、被中斷）

環境變數：
  PELORIN_SERVER   未指定 --server 時使用的伺服器
  NO_COLOR         設定且不為空時不上色
  LC_ALL、LC_MESSAGES、LANG   zh_TW 或 zh_HK：以繁體中文顯示
)"},
    {Text::kTryHelp, "請執行 'pelorin-admin --help' 以取得更多資訊。"},
    {Text::kSocketsUnavailable, "無法啟動通訊端程式庫"},
    {Text::kNoCommand, "未指定指令"},
    {Text::kUnknownCommand, "未知的指令 {1}"},
    {Text::kTakesNoArgument, "{1} 不接受參數"},
    {Text::kNeedsOneArgument, "{1} 需要正好一個參數 {2}"},
    {Text::kArgumentEmpty, "{1} 是空的"},
    {Text::kUnknownOption, "未知的選項 {1}"},
    {Text::kTakesNoValue, "{1} 不接受值"},
    {Text::kNeedsValue, "{1} 需要一個值"},
    {Text::kNeedsNonEmptyValue, "{1} 需要一個不為空的值"},
    {Text::kServerNeedsHost, "--server 需要主機名稱或位址"},
    {Text::kPortRange, "--port 必須是 1 到 65535 的數字"},
    {Text::kTimeoutRange,
     "--timeout 必須是 SECONDS 或 SECONDS:STATE，秒數為 0.001 到 86400，STATE 為 ok、warning、"
     "critical、unknown 之一"},
    {Text::kIntervalRange, "--interval 必須是 1 到 86400 的整數秒數"},
    {Text::kThresholdSyntax,
     "{1} 必須是秒數，或 10:、~:10、10:20、@10:20 這樣的範圍（起點不可大於終點）"},
    {Text::kThresholdsInconsistent,
     "門檻 -w {1} 與 -c {2} 不一致：CRITICAL 的來回時間也必須是 WARNING"},
    {Text::kMetricsNeedsPath, "--metrics-file 需要路徑"},
    {Text::kFormatChoice, "--format 必須是 names、csv 或 json"},
    {Text::kFormatOnlyForList, "--format {1} 只適用於 list，不適用於 {2}"},
    {Text::kFormatNotWithJson, "--format {1} 與 --json 要求的輸出格式不同，請只指定其中一個"},
    {Text::kLanguageChoice, "--lang 必須是 zh-TW 或 en"},
    {Text::kPasswordOnCommandLine,
     "不接受 {1}：命令列上的密碼其他使用者看得到；請改用 {1}-file 或 {1}-env"},
    {Text::kSecondSecretSource, "{1}：這個密碼已經有來源了"},
    {Text::kNoServer, "未指定伺服器：請加上 --server HOST 或設定 PELORIN_SERVER"},
    {Text::kHostUnclosedBracket, "{1}：方括號中的位址必須以「]」結尾"},
    {Text::kHostBracketsNotIpv6, "{1}：方括號中只能放 IPv6 位址"},
    {Text::kHostIpv6ButIpv4Only, "指定了 -4，但 {1} 是 IPv6 位址"},
    {Text::kHostIpv4ButIpv6Only, "指定了 -6，但 {1} 是 IPv4 位址"},
    {Text::kLabelAccount, "帳號"},
    {Text::kLabelRecipient, "收件人地址"},
    {Text::kLabelAdminPassword, "管理者密碼"},
    {Text::kLabelNewAdminPassword, "新管理者密碼"},
    {Text::kLabelAccountPassword, "帳號密碼"},
    {Text::kValueHasNul, "{1}含有 NUL 位元組"},
    {Text::kValueNotCp950, "{1}不是有效的 UTF-8，或含有 Big5 無法表示的字元"},
    {Text::kPrompt, "{1}："},
    {Text::kRetypePrompt, "再輸入一次{1}："},
    {Text::kEntriesDiffer, "兩次輸入的{1}不相同，請再試一次。"},
    {Text::kEntriesDidNotMatch, "兩次輸入的{1}不相同"},
    {Text::kNoTerminalForSecret, "需要{1}，但沒有終端機可以詢問（請使用檔案或環境變數）"},
    {Text::kSecretNotConfirmed, "{1}未經確認"},
    {Text::kSecretFileUnreadable, "無法讀取{1}檔案 {2}"},
    {Text::kSecretFileNotRegular, "{1}檔案 {2} 不是一般檔案"},
    {Text::kSecretFileTooLarge, "{1}檔案 {2} 超過 {3} 位元組"},
    {Text::kSecretVariableUnset, "{2}的環境變數 {1} 未設定"},
    {Text::kSecretEmpty, "{1}是空的"},
    {Text::kProbeGreeting, "220 問候訊息，{1} 秒"},
    {Text::kProbeFailure, "{1}，{2} 秒"},
    {Text::kServerNotReached, "無法連上伺服器"},
    {Text::kNoCompleteAnswer, "沒有完整的回應"},
    {Text::kInterrupted, "已中斷"},
    {Text::kMetricsUnwritable, "無法寫入指標檔案 {1}：{2}"},
    {Text::kMetricsNotRegular, "不是一般檔案"},
    {Text::kSeveralServersOnlyWatch, "只有 watch 可指定多部伺服器；{1} 只能指定一部"},
    {Text::kServersFileOnlyWatch, "--servers 只能用於 watch"},
    {Text::kServersFileAndHost, "--servers 不能與 --server/-H 同時使用"},
    {Text::kServersFileNeedsPath, "--servers 需要路徑"},
    {Text::kServerGivenTwice, "伺服器 {1} 重複指定"},
    {Text::kTooManyServers, "watch 最多同時監看 {1} 部伺服器（指定了 {2} 部）"},
    {Text::kServersFileUnreadable, "無法讀取伺服器清單 {1}"},
    {Text::kServersFileNoneWatched, "伺服器清單 {1} 中沒有開啟監控的伺服器"},
    {Text::kServersFileLine, "伺服器清單 {1} 第 {2} 行：{3}"},
    {Text::kServersFileWhole, "伺服器清單 {1}：{2}"},
    {Text::kListTooLarge, "檔案大於 {1} 位元組"},
    {Text::kListNotUtf8, "不是 UTF-8 文字"},
    {Text::kListBadHeader, "第一行必須是 name,address,port,interval,monitoring"},
    {Text::kListFieldCount, "每部伺服器需要 5 個欄位"},
    {Text::kListBadPort, "連接埠必須是 1 到 65535 的整數"},
    {Text::kListBadInterval, "間隔必須是不超過 86400 的整數秒數"},
    {Text::kListBadMonitoring, "monitoring 必須是 on 或 off"},
    {Text::kListUnclosedQuote, "引號欄位沒有結束"},
    {Text::kListEmptyName, "名稱是空的"},
    {Text::kListNameTooLong, "名稱超過 {1} 位元組"},
    {Text::kListNameHasControl, "名稱含控制字元或不是 UTF-8"},
    {Text::kListDuplicateName, "名稱已被前面的伺服器使用"},
    {Text::kListEmptyAddress, "位址是空的"},
    {Text::kListAddressTooLong, "位址超過 {1} 位元組"},
    {Text::kListAddressHasBlank, "位址含空白或控制字元"},
    {Text::kListTooMany, "超過 {1} 部伺服器"},
    {Text::kWatchThreadsUnavailable, "無法為 {1} 部伺服器各啟動一個執行緒"},
    {Text::kWatchDescriptorLimit,
     "開啟檔案數上限（{1}）低於監看 {3} 部伺服器所需的 {2}：探測可能因無法建立通訊端而失敗"},
    // The session's own reports of its bounds, word for word.
    {Text::kLimitLineBytes, "伺服器傳來的一行超過 {1} 位元組的上限，中斷連線"},
    {Text::kLimitReplyBytes, "伺服器的回應超過 {1} 位元組的上限，中斷連線"},
    {Text::kLimitReplyLines, "伺服器的回應超過 {1} 行的上限，中斷連線"},
    {Text::kLimitDialogueBytes, "整段對話收到的資料超過 {1} 位元組的上限，中斷連線"},
    {Text::kLimitDialogueTime, "整段對話超過 {1} 秒的時限，中斷連線"},
    {Text::kReasonAt, "{1}（{2}）"},
    {Text::kConnectFailed, "無法連線"},
    {Text::kConnectRefused, "連線被拒"},
    {Text::kNetworkUnreachable, "沒有通往伺服器的路由（無法到達）"},
    {Text::kNameNotFound, "找不到主機名稱"},
    {Text::kConnectTimedOut, "連線逾時（{1} 秒）"},
    {Text::kNameLookupTimedOut, "名稱解析逾時（{1} 秒）"},
    {Text::kNoReplyInTime, "{1} 秒內沒有回應"},
    {Text::kServerReplied, "伺服器回應：{1}"},
    {Text::kServerClosed, "伺服器關閉了連線"},
    {Text::kRunCompleted, "對話完成"},
    {Text::kRateRange, "--rate 必須是每秒 1 到 {1} 個指令的整數"},
    {Text::kMinLengthRange, "--min-length 必須是 {1} 到 {2} 的整數"},
    {Text::kRequireChoice, "--require 的值必須是以逗號分隔的 lower、upper、digit、symbol"},
    {Text::kBulkOptionOnlyForFiles, "{1} 只適用於 import 和 reset-passwords，不適用於 {2}"},
    {Text::kAccountFileUnreadable, "無法讀取帳號檔 {1}：{2}"},
    {Text::kAccountFileTooLarge, "帳號檔 {1} 超過 {2} 位元組的上限"},
    {Text::kFileNotUtf8, "第 {1} 行：不是 UTF-8 文字"},
    {Text::kFileBadHeader, "第 {1} 行：第一行必須是標題「account,password」"},
    {Text::kFileUnclosedQuote, "第 {1} 行：引號內的欄位沒有結束"},
    {Text::kFileWrongFieldCount, "第 {1} 行：每一列必須恰好有帳號和密碼兩個欄位"},
    {Text::kFileFieldTooLong, "第 {1} 行：欄位超過 {2} 位元組的上限"},
    {Text::kFileTooManyRows, "第 {1} 行：資料列超過單一檔案 {2} 列的上限"},
    {Text::kFileNoRows, "帳號檔 {1} 沒有任何資料列"},
    {Text::kRowLine, "第 {1} 行（{2}）：{3}"},
    {Text::kRefuseEmptyAccount, "帳號名稱是空的"},
    {Text::kRefuseAccountNotCp950, "帳號名稱含有 Big5（字碼頁 950）以外的字元"},
    {Text::kRefusePasswordNotCp950, "密碼含有 Big5（字碼頁 950）以外的字元"},
    {Text::kRefuseEmptyPassword, "密碼是空的（若要自動產生密碼，請指定 --generated-passwords FILE）"},
    {Text::kRefuseDuplicate, "與第 {1} 行的帳號重複"},
    {Text::kRefuseAlreadyPresent, "伺服器上已有這個帳號"},
    {Text::kRefuseMissing, "伺服器上沒有這個帳號"},
    {Text::kRefusePolicy, "密碼不符合密碼原則：{1}"},
    {Text::kRefuseNotGenerated, "無法產生不含帳號名稱的密碼"},
    {Text::kRuleTooShort, "少於 {1} 個字元"},
    {Text::kRuleNoLower, "沒有小寫字母"},
    {Text::kRuleNoUpper, "沒有大寫字母"},
    {Text::kRuleNoDigit, "沒有數字"},
    {Text::kRuleNoSymbol, "沒有符號"},
    {Text::kRuleHoldsName, "含有帳號名稱"},
    {Text::kRowsRefusedNothingSent, "{2} 列中有 {1} 列被拒，未傳送任何指令（加上 --skip-refused 可只傳送其餘各列）"},
    {Text::kResultFileUnreadable, "無法讀取結果檔 {1}：{2}"},
    {Text::kResultFileNotResult, "{1} 不是結果檔：第一行不是「row,account,outcome,server_line」"},
    {Text::kResultFileForeign, "結果檔 {1} 屬於另一個帳號檔或另一種指令（第 {2} 行的記錄對不上）；請另外指定 --result"},
    {Text::kResultFileUnwritable, "無法寫入結果檔 {1}：{2}"},
    {Text::kGeneratedFileExists, "{1} 已經存在：產生的密碼絕不覆寫既有的檔案（只有以相同 --result 接續的執行會附加到此檔）"},
    {Text::kGeneratedFileUnusable, "無法使用產生密碼檔 {1}：{2}"},
    {Text::kResultFileInUse, "結果檔 {1} 正由另一個執行使用中；未送出任何資料（請待該執行結束，或另外指定 --result）"},
    {Text::kResultFileChanged, "結果檔 {1} 在本次讀取後被另一個執行寫入；未送出任何資料（再執行同一指令即可從該檔接續）"},
    {Text::kGeneratedFileInUse, "產生密碼檔 {1} 正由另一個執行使用中；未送出任何資料"},
    {Text::kGeneratedFileNotPrivate, "產生密碼檔 {1} 並非只有您能存取：{2}；未送出任何資料（請將它改為私用，或另外指定 --generated-passwords 與 --result）"},
    {Text::kPrivacyOpenMode, "其他人可讀取或寫入（權限 {1}；chmod 600 可改為私用）"},
    {Text::kPrivacyGrantedToOthers, "存取控制清單允許 {1} 存取"},
    {Text::kPrivacyOtherOwner, "屬於另一個使用者"},
    {Text::kPrivacyLink, "它是連結（符號連結或重新分析點），不是檔案本身"},
    {Text::kPrivacyNotRegular, "不是一般檔案"},
    {Text::kGeneratedPasswordUnwritten, "為此帳號產生的密碼無法寫入 {1}：{2}；此列未送出，帳號未變更"},
    {Text::kListFailed, "無法取得帳號清單：{1}"},
    {Text::kOutcomeAdded, "已新增"},
    {Text::kOutcomePasswordSet, "已變更密碼"},
    {Text::kOutcomeRefused, "伺服器拒絕：{1}"},
    {Text::kOutcomeSkipped, "略過：{1}"},
    {Text::kOutcomeDoneBefore, "先前的執行已完成"},
    {Text::kOutcomeRefusedBefore, "先前的執行已被拒絕，不再傳送"},
    {Text::kOutcomeLandedBefore, "先前中斷的執行已新增（伺服器的清單中有此帳號）"},
    {Text::kOutcomeNotSent, "未傳送：{1}"},
    {Text::kOutcomeUncertain, "結果不明，指令送出後連線中斷：{1}"},
    {Text::kResendingChange, "先前的執行在送出此變更後中斷；此變更將再次傳送，同一個密碼設定兩次結果相同"},
    {Text::kBulkStopped, "執行已中止：{1}；以相同的 --result 再執行同一指令即可接續"},
    {Text::kBulkStoppedNoResult, "執行已中止：{1}；未指定 --result 無法接續，再次執行前請先檢查帳號清單"},
};
// Fails the build when the entry count differs from kTextCount, so adding a Text without a Chinese
// entry is caught at compile time. It compares counts only: it does not check that each key
// appears exactly once or in any particular order.
static_assert(std::size(kTexts) == kTextCount, "one Chinese text for each Text");

}  // namespace

// The only way out of the anonymous namespace. The array has static storage, so the returned
// pointer stays valid for the whole run. No length is passed with it; callers rely on kTextCount,
// which the static_assert above ties to the array size.
const TextEntry* TraditionalChineseTexts() {
    // The array decays to a pointer to its first entry; no copy is made.
    return kTexts;
}

}  // namespace pelorin::admin
