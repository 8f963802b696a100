#include "app/KeptFilesMessage.h"

#include <filesystem>

namespace app {

namespace {

using damaged::DataKind;

struct KindTexts {
    const char* what;      // what the file held
    const char* restored;  // the sign-in brought it back
    const char* later;     // the next online sign-in brings it back
    const char* guest;     // a guest's: on no service
};

KindTexts TextsOf(DataKind kind) {
    switch (kind) {
    case DataKind::StudyState:
        return {"学习进度文件", "已从服务器取回你的教材和学习进度。",
                "下次联网登录时，程序会从服务器取回你的教材和学习进度。",
                "游客的学习进度不保存在服务器上，请重新下载教材开始学习。"};
    case DataKind::Catalogue:
        return {"教材目录文件", "已从服务器重新下载你的教材。",
                "已下载的教材照常可以学习；下次联网登录时，程序会重新下载你的教材。", "已下载的教材照常可以学习。"};
    case DataKind::WordBook:
        return {"生词本文件", "已从服务器取回你的生词本。", "下次联网登录时，程序会从服务器取回你的生词本。",
                "游客的生词本不保存在服务器上，新的生词会从现在起重新记下。"};
    case DataKind::StudyLog:
        return {"学习记录文件", "以后的学习记录会照常保存。", "以后的学习记录会照常保存。",
                "以后的学习记录会照常保存。"};
    case DataKind::Textbook:
        return {"教材文件", "已从服务器重新下载这本教材。", "下次联网登录时，程序会重新下载这本教材。",
                "请重新下载这本教材。"};
    case DataKind::Accounts:
        return {"保存的账号文件", "", "请输入用户名和密码联网登录，登录后账号会重新保存。",
                "请输入用户名和密码联网登录，登录后账号会重新保存。"};
    }
    return {"数据文件", "", "", ""};
}

std::string NameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string Paragraph(const damaged::KeptFile& file, bool guest) {
    const KindTexts texts = TextsOf(file.kind);
    const char* then = guest ? texts.guest : (file.restored && *texts.restored ? texts.restored : texts.later);
    return std::string(texts.what) + "“" + NameOf(file.path) + "”已损坏，已改名为“" + NameOf(file.keptAs) +
           "”留在原来的文件夹里。" + then;
}

}  // namespace

std::string KeptFilesMessage(const std::vector<damaged::KeptFile>& files, bool guest) {
    std::string message;
    for (const damaged::KeptFile& file : files) {
        if (!message.empty()) message += "\n\n";
        message += Paragraph(file, guest);
    }
    return message;
}

}  // namespace app
