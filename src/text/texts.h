// SPDX-License-Identifier: MIT
// Every text the user reads, as a pair: Swedish first, English second. A pair is chosen at the
// moment of use with ChooseText(IsSwedish(), pair); the window's layout takes the Swedish
// captions and FormCreate puts the English ones in place.
#pragma once

#include <QStringView>

#include "project_info.h"

struct TextPair {
    QStringView swedish;
    QStringView english;
};

namespace texts {

// The application title: the window at rest, the taskbar and the progress caption.
inline constexpr TextPair kApplicationTitle{u"MD5 " ZORV_VERSION, u"Zorv-MD5 " ZORV_VERSION};

// The command line's own answers, printed without a window.
inline constexpr TextPair kUsage{
    u"Användning: zorv-md5 [/SWEDISH | /ENGLISH] [FIL]\n"
    u"            zorv-md5 [/SWEDISH | /ENGLISH] --check [FLAGGA]... [LISTA]...\n"
    u"            zorv-md5 [/SWEDISH | /ENGLISH] --check-window LISTA\n"
    u"            zorv-md5 [/SWEDISH | /ENGLISH] --sum [FLAGGA]... [NAMN]...\n"
    u"            zorv-md5 [/SWEDISH | /ENGLISH] --sum-window NAMN...\n"
    u"\n"
    u"Beräknar MD5-värdet (RFC 1321) för en fil och för inskriven text och jämför det med ett\n"
    u"förväntat värde; gör och kontrollerar listor med kontrollsummor av MD5, SHA-1, SHA-2 och\n"
    u"BLAKE2b.\n"
    u"\n"
    u"En kommandorad som inte ber om någon av --check, --sum, --check-window, --sum-window, --help\n"
    u"och --version öppnar fönstret: det första argumentet som är namnet på en existerande fil\n"
    u"beräknas, och alla andra förbigås utan ett ord. En flagga ber om en av dem när den står före\n"
    u"--, hel, förkortad till en början som bara dessa flaggor har (--che, --sum-w) eller med sitt\n"
    u"värde efter ett = (--check-window=LISTA), eller som en grupp av bokstäverna a, b, c, h, l, r,\n"
    u"t, v, w och z som rymmer c, h eller v före ett a eller l, vars värde resten av gruppen är\n"
    u"(-c, -cw, -h, -ca sha256). En fil som heter -c.txt eller -x hör alltså till fönstret, och\n"
    u"Qt:s egna flaggor (-style NAMN, -reverse, ...) tar aldrig ett argument som är namnet på en\n"
    u"existerande fil.\n"
    u"\n"
    u"  /SWEDISH, /ENGLISH  programmets språk (utan dem avgör LC_ALL, LC_MESSAGES eller LANG)\n"
    u"  FIL                 den första existerande filen beräknas när fönstret öppnas\n"
    u"\n"
    u"Kontrollera listor:\n"
    u"  -c, --check         kontrollera filerna i listorna (MD5SUMS, SHA256SUMS, B2SUMS, *.md5,\n"
    u"                      *.sha256, NAMN.MD5, ...) utan fönster, som md5sum -c och sha256sum -c;\n"
    u"                      namnen i en lista tas från den aktuella mappen; utan LISTA, eller\n"
    u"                      när LISTA är -, läses standard in\n"
    u"  -a, --algorithm=ALG  varje rads algoritm (md5, sha1, sha224, sha256, sha384, sha512,\n"
    u"                      blake2b), som cksum -a; utan den namnger en BSD-rad sin egen, och en\n"
    u"                      rad utan namn har listnamnets (SHA256SUMS, *.sha256, B2SUMS, ...)\n"
    u"                      eller värdets längds\n"
    u"      --ignore-missing  hoppa över filer som saknas i stället för att rapportera dem\n"
    u"      --quiet         skriv inte ut OK för filer som stämmer\n"
    u"      --status        skriv ingenting; slutstatus visar resultatet\n"
    u"      --strict        slutstatus 1 även för felaktigt formaterade rader\n"
    u"  -w, --warn          varna för varje felaktigt formaterad rad\n"
    u"      --check-window LISTA  öppna fönstret som kontrollerar listan; namnen tas från\n"
    u"                      listans mapp\n"
    u"\n"
    u"Göra listor:\n"
    u"      --sum           skriv en rad för varje fil som md5sum skriver den, utan fönster; utan\n"
    u"                      NAMN, eller när NAMN är -, läses standard in\n"
    u"  -a, --algorithm=ALG  med --sum: värdet som beräknas (MD5 utan den), skrivet som sha256sum,\n"
    u"                      b2sum, ... skriver det\n"
    u"  -l, --length=BITAR  med --sum -a blake2b: värdets längd, en multipel av 8 upp till 512\n"
    u"  -b, --binary        med --sum: * mellan värde och namn (binärt läge)\n"
    u"  -t, --text          med --sum: två mellanslag mellan värde och namn (standard)\n"
    u"      --tag           med --sum: BSD-form, MD5 (NAMN) = VÄRDE, SHA256 (NAMN) = VÄRDE\n"
    u"  -z, --zero          med --sum: avsluta varje rad med NUL i stället för radbrytning, och\n"
    u"                      skriv namnen utan escape-tecken\n"
    u"  -r, --recursive     med --sum: alla vanliga filer i mapparna, i byteordning mapp för mapp;\n"
    u"                      länkar till mappar följs inte\n"
    u"      --sum-window NAMN...  öppna fönstret som gör MD5SUMS för en mapp, eller för filerna\n"
    u"                      i mappen som rymmer dem\n"
    u"\n"
    u"  -h, --help          visa denna hjälp och avsluta\n"
    u"  -v, --version       visa versionen och avsluta\n",
    u"Usage: zorv-md5 [/SWEDISH | /ENGLISH] [FILE]\n"
    u"       zorv-md5 [/SWEDISH | /ENGLISH] --check [OPTION]... [LIST]...\n"
    u"       zorv-md5 [/SWEDISH | /ENGLISH] --check-window LIST\n"
    u"       zorv-md5 [/SWEDISH | /ENGLISH] --sum [OPTION]... [NAME]...\n"
    u"       zorv-md5 [/SWEDISH | /ENGLISH] --sum-window NAME...\n"
    u"\n"
    u"Computes the MD5 digest (RFC 1321) of a file and of typed text and checks it against an\n"
    u"expected value; makes and checks checksum lists of MD5, SHA-1, SHA-2 and BLAKE2b.\n"
    u"\n"
    u"A command line that asks for none of --check, --sum, --check-window, --sum-window, --help\n"
    u"and --version opens the window: the first argument that names an existing file is digested,\n"
    u"and every other is passed over without a word. An option asks for one of them when it comes\n"
    u"before --, whole, shortened to a start that only these options have (--che, --sum-w) or with\n"
    u"its value after an = (--check-window=LIST), or as a group of the letters a, b, c, h, l, r, t,\n"
    u"v, w and z that holds c, h or v before an a or l, whose value the rest of the group is (-c,\n"
    u"-cw, -h, -ca sha256). So a file named -c.txt or -x is the window's, and Qt's own options\n"
    u"(-style NAME, -reverse, ...) never take an argument that names an existing file.\n"
    u"\n"
    u"  /SWEDISH, /ENGLISH  the program's language (without them LC_ALL, LC_MESSAGES or LANG decide)\n"
    u"  FILE                the first existing file is digested when the window opens\n"
    u"\n"
    u"Checking lists:\n"
    u"  -c, --check         check the files of the lists (MD5SUMS, SHA256SUMS, B2SUMS, *.md5,\n"
    u"                      *.sha256, NAME.MD5, ...) without a window, as md5sum -c and sha256sum\n"
    u"                      -c; names in a list are taken from the current folder; with no LIST,\n"
    u"                      or when LIST is -, read standard input\n"
    u"  -a, --algorithm=ALGO  the algorithm of every line (md5, sha1, sha224, sha256, sha384,\n"
    u"                      sha512, blake2b), as cksum -a; without it a BSD line names its own,\n"
    u"                      and an untagged line's is the list name's (SHA256SUMS, *.sha256,\n"
    u"                      B2SUMS, ...) or the digest's length's\n"
    u"      --ignore-missing  pass over missing files instead of reporting them\n"
    u"      --quiet         print no OK for the files that match\n"
    u"      --status        print nothing; the exit status tells the result\n"
    u"      --strict        exit status 1 for improperly formatted lines too\n"
    u"  -w, --warn          warn about each improperly formatted line\n"
    u"      --check-window LIST  open the window that checks the list; names are taken from\n"
    u"                      the list's folder\n"
    u"\n"
    u"Making lists:\n"
    u"      --sum           print a line for each file as md5sum prints it, without a window; with\n"
    u"                      no NAME, or when NAME is -, read standard input\n"
    u"  -a, --algorithm=ALGO  with --sum: the digest to make (MD5 without it), printed as\n"
    u"                      sha256sum, b2sum, ... print it\n"
    u"  -l, --length=BITS   with --sum -a blake2b: the digest's length, a multiple of 8 up to 512\n"
    u"  -b, --binary        with --sum: * between digest and name (binary mode)\n"
    u"  -t, --text          with --sum: two blanks between digest and name (the default)\n"
    u"      --tag           with --sum: the BSD form, MD5 (NAME) = DIGEST, SHA256 (NAME) = DIGEST\n"
    u"  -z, --zero          with --sum: end each line with NUL instead of a line break, and write\n"
    u"                      the names unescaped\n"
    u"  -r, --recursive     with --sum: every regular file in the folders, in byte order folder by\n"
    u"                      folder; links to folders are not followed\n"
    u"      --sum-window NAME...  open the window that makes MD5SUMS for a folder, or for the files\n"
    u"                      in the folder that holds them\n"
    u"\n"
    u"  -h, --help          show this help and exit\n"
    u"  -v, --version       show the version and exit\n"};
inline constexpr QStringView kVersionLine = u"Zorv-MD5 " ZORV_VERSION u"\n";

// A wrong command line, in getopt's and md5sum's words; then kTryHelp.
inline constexpr TextPair kOptionUnrecognized{u"okänd flagga '%1'", u"unrecognized option '%1'"};
inline constexpr TextPair kOptionInvalid{u"ogiltig flagga -- '%1'", u"invalid option -- '%1'"};
inline constexpr TextPair kOptionAmbiguous{u"flaggan '%1' är tvetydig; möjligheter:%2",
                                           u"option '%1' is ambiguous; possibilities:%2"};
inline constexpr TextPair kOptionTakesNoValue{u"flaggan '%1' tar inget argument", u"option '%1' doesn't allow an argument"};
inline constexpr TextPair kOptionNeedsValue{u"flaggan '%1' kräver ett argument", u"option '%1' requires an argument"};
inline constexpr TextPair kShortOptionNeedsValue{u"flaggan kräver ett argument -- '%1'", u"option requires an argument -- '%1'"};
// -a and -l, in cksum's and b2sum's words (%1 quoted as they quote it); the first, then the list
// of kAlgorithmValid, then kTryHelp; the others alone.
inline constexpr TextPair kAlgorithmInvalid{u"ogiltigt argument %1 för %2", u"invalid argument %1 for %2"};
inline constexpr TextPair kAlgorithmValid{u"Giltiga argument är:", u"Valid arguments are:"};
inline constexpr TextPair kLengthInvalid{u"ogiltig längd: %1", u"invalid length: %1"};
inline constexpr TextPair kLengthNotBytes{u"längden är inte en multipel av 8", u"length is not a multiple of 8"};
inline constexpr TextPair kLengthTooLong{u"maximal längd för %1 är %2 bitar", u"maximum digest length for %1 is %2 bits"};
inline constexpr TextPair kLengthWithoutBlake2b{u"--length stöds bara med --algorithm=blake2b",
                                                u"--length is only supported with --algorithm=blake2b"};
inline constexpr TextPair kCheckOnlyOption{u"flaggan %1 har bara betydelse när kontrollsummor kontrolleras",
                                           u"the %1 option is meaningful only when verifying checksums"};
inline constexpr TextPair kZeroWhenChecking{u"flaggan --zero stöds inte när kontrollsummor kontrolleras",
                                            u"the --zero option is not supported when verifying checksums"};
inline constexpr TextPair kTagWhenChecking{u"flaggan --tag är meningslös när kontrollsummor kontrolleras",
                                           u"the --tag option is meaningless when verifying checksums"};
inline constexpr TextPair kBinaryWhenChecking{
    u"flaggorna --binary och --text är meningslösa när kontrollsummor kontrolleras",
    u"the --binary and --text options are meaningless when verifying checksums"};
inline constexpr TextPair kTasksTogether{
    u"bara en av flaggorna --check, --check-window, --sum och --sum-window kan användas",
    u"only one of the --check, --check-window, --sum and --sum-window options can be used"};
inline constexpr TextPair kTagWithText{u"--tag stöder inte läget --text", u"--tag does not support --text mode"};
inline constexpr TextPair kTryHelp{u"Försök med 'zorv-md5 --help' för mer information.",
                                   u"Try 'zorv-md5 --help' for more information."};

// The menu.
inline constexpr TextPair kMenuFile{u"&Arkiv", u"&File"};
#if defined(_WIN32)
inline constexpr TextPair kMenuFileAddUpdateIntegration{u"&Lägg till/uppdatera integrering med Windows",
                                                        u"&Add/update integration with Windows"};
inline constexpr TextPair kMenuFileRemoveIntegration{u"&Ta bort integrering med Windows",
                                                     u"&Remove integration with Windows"};
#else
// On Linux the verb lives in the file managers, not in the system.
inline constexpr TextPair kMenuFileAddUpdateIntegration{u"&Lägg till/uppdatera integrering med filhanterarna",
                                                        u"&Add/update integration with the file managers"};
inline constexpr TextPair kMenuFileRemoveIntegration{u"&Ta bort integrering med filhanterarna",
                                                     u"&Remove integration with the file managers"};
#endif
inline constexpr TextPair kMenuFileQuit{u"&Avsluta!", u"&Quit!"};
inline constexpr TextPair kMenuHelp{u"&Hjälp", u"&Help"};
inline constexpr TextPair kMenuHelpAbout{u"&Om...", u"&About..."};

// Labels, buttons and the open dialog.
inline constexpr TextPair kFileNameLabel{u"Filnamn:", u"Filename:"};
inline constexpr TextPair kBrowseButton{u"Bläddra...", u"Browse..."};
inline constexpr TextPair kValueLabel{u"MD5-värde:", u"MD5 Value:"};
inline constexpr TextPair kValueCompareLabel{u"MD5-värde för kontroll:", u"MD5 Value Compare:"};
inline constexpr TextPair kCalculateButton{u"&Beräkna!", u"&Calculate!"};
inline constexpr TextPair kTextLabel{u"Text:", u"Text:"};
inline constexpr TextPair kOpenDialogTitle{u"Bläddra...", u"Browse..."};
// Qt name filters: "*" lets every file through, names without a dot too; the dialog shows only
// the description, "Alla filer (*.*)".
inline constexpr TextPair kOpenDialogFilter{u"Alla filer (*.*) (*)", u"All files (*.*) (*)"};

// What a screen reader tells of each field beside its label.
inline constexpr TextPair kFileNameDescription{u"Sökvägen till filen vars MD5-värde ska beräknas.",
                                               u"The path of the file whose MD5 digest is computed."};
inline constexpr TextPair kFileValueDescription{
    u"Filens MD5-värde. F5 sparar det i signatur-filen bredvid filen.",
    u"The file's MD5 digest. F5 saves it to the signature file beside the file."};
inline constexpr TextPair kFileValueCompareDescription{
    u"Det förväntade MD5-värdet för filen. F5 läser signatur-filen bredvid filen.",
    u"The expected MD5 digest of the file. F5 loads the signature file beside the file."};
inline constexpr TextPair kTextDescription{u"Text vars MD5-värde beräknas vid varje ändring.",
                                           u"Text whose MD5 digest is computed at every change."};
inline constexpr TextPair kTextValueDescription{u"Textens MD5-värde.", u"The text's MD5 digest."};
inline constexpr TextPair kTextValueCompareDescription{u"Det förväntade MD5-värdet för texten.",
                                                       u"The expected MD5 digest of the text."};

// What the keys do, told where the pointer rests (NAME: the file's name).
inline constexpr TextPair kFileValueToolTip{u"F5 sparar det som NAMN.MD5 bredvid filen",
                                            u"F5 saves it as NAME.MD5 beside the file"};
inline constexpr TextPair kFileValueCompareToolTip{u"F5 läser in NAMN.MD5", u"F5 loads NAME.MD5"};
inline constexpr TextPair kCalculateToolTip{u"Escape stoppar", u"Escape stops"};
// Shown greyed in the empty digest field after Escape, until the next file or digest.
inline constexpr TextPair kDigestStopped{u"Stoppad med Escape: inget värde.", u"Stopped with Escape: no digest."};

// The message boxes' captions and texts where the caller gives none.
inline constexpr TextPair kInformationCaption{u"Information", u"Information"};
inline constexpr TextPair kErrorCaption{u"Fel", u"Error"};
inline constexpr TextPair kAboutCaption{u"Om...", u"About..."};
inline constexpr TextPair kConfirmCaption{u"Bekräfta", u"Confirm"};
inline constexpr TextPair kConfirmText{u"Fortsätta?", u"Continue?"};

// The message boxes' buttons (Qt's own catalogue has no Swedish for them in Qt 6.4).
inline constexpr TextPair kOkButton{u"OK", u"OK"};
inline constexpr TextPair kYesButton{u"&Ja", u"&Yes"};
inline constexpr TextPair kNoButton{u"&Nej", u"&No"};
inline constexpr TextPair kCancelButton{u"Avbryt", u"Cancel"};

// Qt's own texts that its Swedish catalogue of Qt 6.4 ("qt_sv", written for Qt 4) lacks, or words
// otherwise than the program does, in Qt's context for them; the English is Qt's own, word for
// word. The rest of Qt's texts come from that catalogue.
struct QtText {
    const char* context;
    TextPair text;
};
inline constexpr QtText kQtTexts[] = {
    {"QPlatformTheme", kOkButton},
    {"QPlatformTheme", kCancelButton},
    {"QPlatformTheme", kYesButton},
    {"QPlatformTheme", kNoButton},
    {"QFileDialog", {u"Leta i:", u"Look in:"}},
    {"QFileDialog", {u"Filer", u"Files"}},
    {"QFileDialog", {u"Sidopanel", u"Sidebar"}},
    {"QFileDialog", {u"Platser och bokmärken", u"List of places and bookmarks"}},
    {"QFileDialog", {u"Gå tillbaka", u"Go back"}},
    {"QFileDialog", {u"Gå framåt", u"Go forward"}},
    {"QFileDialog", {u"Överordnad mapp", u"Parent Directory"}},
    {"QFileDialog", {u"Gå till den överordnade mappen", u"Go to the parent directory"}},
    {"QFileDialog", {u"Skapa en ny mapp", u"Create a New Folder"}},
    {"QFileDialog", {u"Byt till listvy", u"Change to list view mode"}},
    {"QFileDialog", {u"Byt till detaljerad vy", u"Change to detail view mode"}},
    {"QFileDialog", {u"&Ny mapp", u"&New Folder"}},
    {"QFileDialog", {u"&Välj", u"&Choose"}},
    {"QFileDialog", {u"Alla filer (*)", u"All files (*)"}},
    {"QFileDialog", {u"Senaste platser", u"Recent Places"}},
    {"QFileDialog", {u"Ta bort", u"Remove"}},
    {"QFileDialog", {u"Visa ", u"Show "}},
    {"QFileDialog", {u"Ta bort", u"Delete"}},
    {"QFileDialog", {u"Är du säker på att du vill ta bort '%1'?", u"Are you sure you want to delete '%1'?"}},
    {"QFileSystemModel", {u"Dator", u"Computer"}},
    {"QAbstractFileIconProvider", {u"Enhet", u"Drive"}},
    {"QAbstractFileIconProvider", {u"Fil", u"File"}},
    {"QAbstractFileIconProvider", {u"Mapp", u"Folder"}},
    {"QAbstractFileIconProvider", {u"Filmapp", u"File Folder"}},
    {"QAbstractFileIconProvider", {u"Genväg", u"Shortcut"}},
    {"QAbstractFileIconProvider", {u"Okänd", u"Unknown"}},
    // The memo's menu: Qt 4 called its context QTextControl, as the catalogue still has it.
    {"QWidgetTextControl", {u"&Ångra", u"&Undo"}},
    {"QWidgetTextControl", {u"&Gör om", u"&Redo"}},
    {"QWidgetTextControl", {u"Klipp u&t", u"Cu&t"}},
    {"QWidgetTextControl", {u"&Kopiera", u"&Copy"}},
    {"QWidgetTextControl", {u"Kopiera &länkplats", u"Copy &Link Location"}},
    {"QWidgetTextControl", {u"Klistra &in", u"&Paste"}},
    {"QWidgetTextControl", {u"Ta bort", u"Delete"}},
    {"QWidgetTextControl", {u"Markera alla", u"Select All"}},
};

// About.
inline constexpr TextPair kAboutTitlePrefix{u"Om", u"About"};
inline constexpr TextPair kAboutText{u"Skrivet av Zorv-MD5-utvecklarna.", u"Written by the Zorv-MD5 developers."};

// The file digest.
inline constexpr TextPair kSpecifyFile{u"Ange en fil.", u"Specify a file."};
inline constexpr TextPair kSpecifyExistingFile{u"Ange en existerande fil.", u"Specify an existing file."};
inline constexpr TextPair kCannotOpenFile{u"Kan inte öppna filen", u"Cannot open file"};
inline constexpr TextPair kCannotReadFile{u"Kan inte läsa filen", u"Cannot read file"};
inline constexpr TextPair kFileChanged{u"Filen ändrades medan den lästes.", u"The file changed while it was read."};
inline constexpr TextPair kDoneTook{u"Klart! Det tog ", u"Done! That took "};
inline constexpr TextPair kSeconds{u" sekund(er).", u" second(s)."};

// The text digest.
inline constexpr TextPair kOnlyAnsi{u"Programmet är endast kompatibelt med ANSI-tecken.",
                                    u"This program is only compatible with ANSI chars."};

// Signature files.
inline constexpr TextPair kNotARegularFile{u"Det är ingen vanlig fil.", u"It is not a regular file."};
inline constexpr TextPair kSignatureExists{
    u"Signatur-filen finns redan. Är du säker på att du vill skriva över den?",
    u"The signature file does already exist. Are you sure you want to overwrite it?"};
inline constexpr TextPair kSignatureNotSaved{u"Signatur-filen kunde inte sparas.",
                                             u"The signature file could not be saved."};
inline constexpr TextPair kNoSignatureFile{u"Det finns ingen signatur-fil att läsa.",
                                           u"There are no signature file to read."};

// Checking a checksum list on the command line: md5sum -c's lines, in English word for word.
inline constexpr TextPair kCheckOk{u"OK", u"OK"};
inline constexpr TextPair kCheckFailed{u"MISSLYCKADES", u"FAILED"};
// Making a list (--sum and its window).
inline constexpr TextPair kSumSkippedSpecial{u"ingen vanlig fil; hoppas över", u"not a regular file; skipped"};
inline constexpr TextPair kSumAlgorithm{u"&Algoritm:", u"&Algorithm:"};
inline constexpr TextPair kSumLooking{u"Går igenom mapparna...", u"Looking through the folders..."};
inline constexpr TextPair kSumTotals{u"%1 fil(er) i %2, %3 kunde inte läsas; %4 s.",
                                     u"%1 file(s) listed in %2, %3 could not be read; %4 s."};
// The files digested, when no list was written of them: what follows says why.
inline constexpr TextPair kSumDigested{u"%1 fil(er) beräknade, %2 kunde inte läsas; %3 s. ",
                                       u"%1 file(s) digested, %2 could not be read; %3 s. "};
inline constexpr TextPair kSumStopped{u"Stoppad. %1 fil(er) beräknade; listan skrevs inte.",
                                      u"Stopped. %1 file(s) digested; the list was not written."};
inline constexpr TextPair kSumListExists{u"%1 finns redan. Vill du ersätta den?",
                                         u"%1 already exists. Do you want to replace it?"};
inline constexpr TextPair kSumListAppeared{u"%1 har kommit till medan filerna beräknades. Vill du ersätta den?",
                                           u"%1 appeared while the files were digested. Do you want to replace it?"};
inline constexpr TextPair kSumKept{u"%1 finns redan och behölls; ingen fil beräknades.",
                                   u"%1 is there already and was kept; no file was digested."};
inline constexpr TextPair kSumKeptAppeared{u"%1 kom till under tiden och behölls; listan skrevs inte.",
                                           u"%1 appeared meanwhile and was kept; the list was not written."};
inline constexpr TextPair kSumNotWritten{u"Listan skrevs inte: arbetet avbröts av ett fel: ",
                                         u"The list was not written: the work ended on an error: "};
inline constexpr TextPair kSumCannotWrite{u"Listan kunde inte skrivas: ", u"The list could not be written: "};
inline constexpr TextPair kListSkipped{u"Hoppas över: ingen vanlig fil", u"Skipped: not a regular file"};

inline constexpr TextPair kCheckFailedOpenOrRead{u"MISSLYCKADES att öppna eller läsa", u"FAILED open or read"};
inline constexpr TextPair kCheckImproperLine{u"VARNING: %1 rad har felaktigt format",
                                             u"WARNING: %1 line is improperly formatted"};
inline constexpr TextPair kCheckImproperLines{u"VARNING: %1 rader har felaktigt format",
                                              u"WARNING: %1 lines are improperly formatted"};
inline constexpr TextPair kCheckUnreadableFile{u"VARNING: %1 listad fil kunde inte läsas",
                                               u"WARNING: %1 listed file could not be read"};
inline constexpr TextPair kCheckUnreadableFiles{u"VARNING: %1 listade filer kunde inte läsas",
                                                u"WARNING: %1 listed files could not be read"};
inline constexpr TextPair kCheckMismatch{u"VARNING: %1 beräknad kontrollsumma stämde INTE",
                                         u"WARNING: %1 computed checksum did NOT match"};
inline constexpr TextPair kCheckMismatches{u"VARNING: %1 beräknade kontrollsummor stämde INTE",
                                           u"WARNING: %1 computed checksums did NOT match"};
inline constexpr TextPair kCheckImproperLineWarning{u"%1: %2: felaktigt formaterad %3-kontrollsummerad",
                                                    u"%1: %2: improperly formatted %3 checksum line"};
// The algorithm of an untagged line of 128 digits, in kCheckImproperLineWarning; and the one
// word said about such lines, once a list, where nothing says which.
inline constexpr TextPair kCheckSha512OrBlake2b{u"SHA512 eller BLAKE2b", u"SHA512 or BLAKE2b"};
inline constexpr TextPair kCheckAmbiguousLength{
    u"%1: 128 hexadecimala siffror är SHA-512 eller BLAKE2b: ange vilken med -a sha512 eller -a blake2b",
    u"%1: 128 hexadecimal digits are SHA-512 or BLAKE2b: say which with -a sha512 or -a blake2b"};
inline constexpr TextPair kCheckNoFileVerified{u"%1: ingen fil kontrollerades", u"%1: no file was verified"};
inline constexpr TextPair kStandardInput{u"standard in", u"standard input"};
inline constexpr TextPair kWriteError{u"skrivfel", u"write error"};
inline constexpr TextPair kCheckFailedUnexpectedly{u"kontrollen avbröts", u"the check failed"};
inline constexpr TextPair kCheckNoProperLines{u"%1: inga korrekt formaterade rader med kontrollsummor hittades",
                                              u"%1: no properly formatted checksum lines found"};

// The window that checks a list, opened by the file manager's second verb.
inline constexpr TextPair kListFileColumn{u"Fil", u"File"};
inline constexpr TextPair kListStatusColumn{u"Status", u"Status"};
inline constexpr TextPair kListOk{u"OK", u"OK"};
inline constexpr TextPair kListMismatch{u"Fel värde", u"Wrong digest"};
inline constexpr TextPair kListMissing{u"Saknas", u"Missing"};
inline constexpr TextPair kListUnreadable{u"Kan inte läsas", u"Cannot be read"};
// A line of the list that names no file with an MD5 digest (%1: its number), shown beside it.
inline constexpr TextPair kListImproper{u"Rad %1: inget värde", u"Line %1: no digest"};
inline constexpr TextPair kListLineTooLong{u"(en rad på över 1 MiB)", u"(a line of over 1 MiB)"};
inline constexpr TextPair kListStop{u"&Stoppa", u"&Stop"};
inline constexpr TextPair kListClose{u"&Stäng", u"&Close"};
inline constexpr TextPair kListProgress{u"%1 av %2 MiB, %3 MiB/s", u"%1 of %2 MiB, %3 MiB/s"};
inline constexpr TextPair kListTotals{
    u"%1 OK, %2 fel, %3 saknas, %4 kan inte läsas, %5 rad(er) utan värde; %6 s.",
    u"%1 OK, %2 wrong, %3 missing, %4 unreadable, %5 line(s) without a digest; %6 s."};
inline constexpr TextPair kListStopped{u"Stoppad. ", u"Stopped. "};
// The algorithms of the list's entries, after its totals: " Digests: SHA-256.", " Digests: SHA-256, MD5.".
inline constexpr TextPair kListOfAlgorithms{u" Värden: %1.", u" Digests: %1."};
inline constexpr TextPair kListUnchecked{u" %1 kontrollerades inte.", u" %1 not checked."};
inline constexpr TextPair kListReading{u"Läser listan...", u"Reading the list..."};
inline constexpr TextPair kListFailuresOnly{u"Visa bara &fel", u"Show &failures only"};
inline constexpr TextPair kListPresentOk{
    u"Alla %1 filer som finns här är OK; %2 filer i listan finns inte i mappen. %3 s.",
    u"All %1 files that are here are OK; %2 listed files are not in this folder. %3 s."};
inline constexpr TextPair kListUnreadableList{u"Listan kan inte läsas: ", u"The list cannot be read: "};

// The comparison status, the same in both languages.
inline constexpr QStringView kMatch = u"OK!";
inline constexpr QStringView kMismatch = u"N/A";

// The file-manager verb: its caption in each language, and what the menu commands tell.
inline constexpr TextPair kVerbCaption{u"&MD5!", u"Zorv-&MD5!"};
inline constexpr TextPair kListVerbCaption{u"MD5-&lista!", u"Zorv-MD5 &list!"};
inline constexpr TextPair kMakeListVerbCaption{u"MD5 &gör lista!", u"Zorv-MD5 &make list!"};
#if defined(_WIN32)
inline constexpr TextPair kIntegrationAdded{u"Integreringen med Windows har lagts till/uppdaterats.",
                                            u"Integration with Windows has been added/updated."};
inline constexpr TextPair kIntegrationRemoved{u"Integreringen med Windows har tagits bort.",
                                              u"Integration with Windows has been removed."};
inline constexpr TextPair kIntegrationNotChanged{u"Integreringen med Windows kunde inte ändras.",
                                                 u"The integration with Windows could not be changed."};
inline constexpr TextPair kIntegrationPartlyAdded{
    u"Integreringen med Windows har lagts till/uppdaterats, utom delarna nedan:",
    u"Integration with Windows has been added/updated, except for the parts below:"};
inline constexpr TextPair kIntegrationPartlyRemoved{u"Integreringen med Windows har tagits bort, utom delarna nedan:",
                                                    u"Integration with Windows has been removed, except for the parts below:"};
#else
inline constexpr TextPair kIntegrationAdded{u"Integreringen med filhanterarna har lagts till/uppdaterats.",
                                            u"Integration with the file managers has been added/updated."};
inline constexpr TextPair kIntegrationRemoved{u"Integreringen med filhanterarna har tagits bort.",
                                              u"Integration with the file managers has been removed."};
inline constexpr TextPair kIntegrationNotChanged{u"Integreringen med filhanterarna kunde inte ändras.",
                                                 u"The integration with the file managers could not be changed."};
inline constexpr TextPair kIntegrationPartlyAdded{
    u"Integreringen med filhanterarna har lagts till/uppdaterats, utom delarna nedan:",
    u"Integration with the file managers has been added/updated, except for the parts below:"};
inline constexpr TextPair kIntegrationPartlyRemoved{
    u"Integreringen med filhanterarna har tagits bort, utom delarna nedan:",
    u"Integration with the file managers has been removed, except for the parts below:"};
#endif
// Thunar reads its actions at its start only, and its editor of actions writes back what it read.
inline constexpr TextPair kThunarRuns{
    u"Thunar körs och ser ändringen först när det startar om: avsluta det med kommandot thunar -q. "
    u"Ändra inte Thunars anpassade åtgärder innan dess, då skriver det tillbaka sin gamla lista.",
    u"Thunar is running and sees the change only when it starts again: quit it with the command thunar -q. "
    u"Do not edit Thunar's custom actions before that, or it writes its old list back."};
inline constexpr TextPair kUnusableFolder{
    u"Programmets mapp kan inte användas för verbet: dess sökväg innehåller tecknet ",
    u"The program's folder cannot be used for the verb: its path holds the character "};
inline constexpr TextPair kUnusableFolderByte{
    u"Programmets mapp kan inte användas för verbet: dess sökväg är inte giltig UTF-8 (byten ",
    u"The program's folder cannot be used for the verb: its path is not valid UTF-8 (the byte "};
// Why one file manager's part of the verb was left as it was.
inline constexpr TextPair kVerbFileNotOurs{u"Filen skrevs inte av Zorv-MD5 och lämnades orörd.",
                                           u"The file was not written by Zorv-MD5, so it was left as it was."};
inline constexpr TextPair kVerbFileTooLarge{u"Filen är för stor och lämnades orörd.",
                                            u"The file is too large, so it was left as it was."};
inline constexpr TextPair kVerbFileNotWellFormed{
    u"Filen är inte välformad XML med roten <actions> och lämnades orörd",
    u"The file is not well-formed XML with the root <actions>, so it was left as it was"};
inline constexpr TextPair kVerbLinkDangles{u"Den symboliska länken leder inte till någon fil och lämnades orörd.",
                                           u"The symbolic link leads to no file, so it was left as it was."};
// %1: the encoding the file is written in ("UTF-16").
inline constexpr TextPair kVerbFileNotUtf8{u"Filen är skriven i %1, inte i UTF-8, och lämnades orörd.",
                                           u"The file is written in %1, not in UTF-8, so it was left as it was."};
// Thunar's uca.xml left as it was: what only Thunar's file can be. %1: the action's name.
inline constexpr TextPair kVerbFileDocumentType{
    u"Filens dokumenttyp (<!DOCTYPE>) deklarerar entiteter eller namnger en DTD, vilket Thunar inte läser, och "
    u"lämnades orörd.",
    u"The file's document type (<!DOCTYPE>) declares entities or names a DTD, which Thunar does not read, so it was "
    u"left as it was."};
inline constexpr TextPair kVerbFileSeveralNames{
    u"Filen har flera namn (hårda länkar), som en ny fil i dess ställe skulle skilja från den, och lämnades "
    u"orörd.",
    u"The file has several names (hard links), which a new file in its place would part from it, so it was left as "
    u"it was."};
inline constexpr TextPair kVerbActionChanged{
    u"Åtgärden \"%1\" är inte längre som Zorv-MD5 skrev den (den har ändrats i Thunar eller för hand), så den "
    u"är din nu och lämnades orörd. Thunars Redigera > Konfigurera anpassade åtgärder kan ta bort den.",
    u"The action \"%1\" is no longer as Zorv-MD5 wrote it (it was changed in Thunar or by hand), so it is yours now "
    u"and was left as it was. Thunar's Edit > Configure custom actions can delete it."};
inline constexpr TextPair kNoHomeFolder{u"Det finns ingen hemmapp att skriva i: HOME är inte satt.",
                                        u"There is no home folder to write into: HOME is not set."};

// Started where there is no display to show the window on.
inline constexpr TextPair kNoDisplay{
    u"zorv-md5: ingen skärm hittades. Programmet behöver ett grafiskt skrivbord: starta det från\n"
    u"skrivbordet, eller ange skärmen med DISPLAY (X11) eller WAYLAND_DISPLAY (över SSH: ssh -X).\n",
    u"zorv-md5: no display was found. The program needs a graphical desktop: start it from the\n"
    u"desktop, or name the display with DISPLAY (X11) or WAYLAND_DISPLAY (over SSH: ssh -X).\n"};

}  // namespace texts
