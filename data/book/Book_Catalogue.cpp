// The textbook catalogue of a CBook: the BookInfo table of the user's
// book.db, one row per textbook file on the disk.

#include <exception>
#include <string>

#include "data/book/Book.h"
#include "data/common/ErrorReport.h"
#include "data/db/DBAccess.h"

// Here, where the database class is complete, as its handle needs it.
CBook::CBook() : m_db(std::make_unique<CDBAccess>()) {}

CBook::~CBook() {
    Clear();
}

void CBook::OpenDb(const std::string& path) {
    m_db->OpenBookDb(path);
}

void CBook::CloseDb() {
    m_db->Close();
}

void CBook::GetAllBook(std::vector<tagDownloadBookInfo>& books) {
    try {
        m_db->GetCatalogue(books);
    } catch (...) {
        ReportCaught("void CBook::GetAllBook(std::vector<tagDownloadBookInfo> &strBook)", "获取所有教材");
    }
}

void CBook::GetAllBook(std::map<std::string, std::string>& codeToName) {
    try {
        m_db->GetCatalogueNames(codeToName);
    } catch (...) {
        ReportCaught("void CBook::GetAllBook(std::map<CString,CString> &strAllBook)", "获取所有教材");
    }
}

bool CBook::SaveToBookDb(const CBook& book, std::string* statementError) {
    try {
        const tagBookHeader& h = book.m_header;
        tagDownloadBookInfo row{h.name, h.code, h.grade, h.pressname, h.typename_, std::to_string(h.unitcount), h.ver};
        m_db->ReplaceCatalogueRow(row, statementError);  // a statement error is shown there or handed back
    } catch (...) {
        ReportCaught("BOOL CBook::SaveToBookDb", "保存文件至数据库出错");
    }
    return true;
}
