#pragma once
// The window messages the session's background work sends: the login's to
// the login page, a download's to the textbook choice. Their ids are the
// program's and are listed with all its other messages in one header above
// the data layer, which no data folder may include; so the window that asks
// for the work hands its ids in with its handle (CUser::SetNotifyWindow,
// CUser::SetProgressWnd), and the session sends exactly those ids, at the
// same points and in the same order as ever.

struct LoginMessages {
    unsigned starts = 0;  // the login starts (sent)
    unsigned status = 0;  // wParam: a status text (sent)
    unsigned noUser = 0;  // the service named no user (sent)
    unsigned done = 0;    // the login work has ended (posted)
};

struct DownloadMessages {
    unsigned progress = 0;  // wParam: word or textbook code; lParam: percent, kDownloadDone = done (posted)
    unsigned failed = 0;    // no textbook came, or the service does not know the guest (posted)
};
