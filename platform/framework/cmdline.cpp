// The program's command line: its words, what they ask for, and the shell
// command that start-up carries out.
#include <framework/afxwin.h>
#include <framework/docview.h>

#include <vector>

namespace {

// Words are separated by blanks and tabs; double quotes group blanks into a
// word and are not part of it.
std::vector<CString> SplitCommandLine(LPCSTR lpCmdLine) {
    std::vector<CString> words;
    if (lpCmdLine == nullptr) return words;
    LPCSTR p = lpCmdLine;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        CString word;
        BOOL bQuoted = FALSE;
        for (; *p != '\0' && (bQuoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"') {
                bQuoted = !bQuoted;
            } else {
                word += *p;
            }
        }
        words.push_back(word);
    }
    return words;
}

}  // namespace

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (bFlag) {
        ParseParamFlag(pszParam);
    } else {
        ParseParamNotFlag(pszParam);
    }
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(LPCSTR pszParam) {
    CString strParam(pszParam);
    if (strParam.CompareNoCase("pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (strParam.CompareNoCase("p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (strParam.CompareNoCase("Unregister") == 0 || strParam.CompareNoCase("Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (strParam.CompareNoCase("dde") == 0) {
        m_nShellCommand = FileDDE;
    } else if (strParam.CompareNoCase("Embedding") == 0) {
        m_bRunEmbedded = TRUE;
        m_bShowSplash = FALSE;
    } else if (strParam.CompareNoCase("Automation") == 0) {
        m_bRunAutomated = TRUE;
        m_bShowSplash = FALSE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(LPCSTR pszParam) {
    // The first plain word is the file; after /pt come the printer, its
    // driver and its port.
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
    } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
        m_strPrinterName = pszParam;
    } else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) {
        m_strDriverName = pszParam;
    } else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) {
        m_strPortName = pszParam;
    }
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
    if (!bLast) return;
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
    // An embedded or automated start shows nothing until its client asks.
    if ((m_bRunEmbedded || m_bRunAutomated) && m_nShellCommand == FileNew) m_nShellCommand = FileNothing;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    std::vector<CString> words = SplitCommandLine(m_lpCmdLine);
    for (size_t i = 0; i < words.size(); ++i) {
        const CString& word = words[i];
        BOOL bFlag = word.GetLength() > 1 && (word[0] == '-' || word[0] == '/');
        BOOL bLast = i + 1 == words.size();
        rCmdInfo.ParseParam(bFlag ? static_cast<LPCSTR>(word) + 1 : static_cast<LPCSTR>(word), bFlag, bLast);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // A program that maps ID_FILE_NEW to its own handler gets it.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        if (OpenDocumentFile(rCmdInfo.m_strFileName) == nullptr) return FALSE;
        if (m_pMainWnd != nullptr) {
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
            m_pMainWnd->SendMessage(WM_CLOSE);
        }
        // The program ends once the file is printed.
        return FALSE;
    }
    case CCommandLineInfo::AppUnregister:
        return FALSE;
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
    default:
        return TRUE;
    }
}
