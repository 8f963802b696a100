#pragma once
// The program's settings: there is no settings file. Each value has a
// compiled-in default (the base addresses point at the bundled local service
// on 127.0.0.1) that an environment variable replaces; the environment is read
// once, at first use. Code can override any value on top of that, which is how
// tests point the program at an in-process service. Safe from any thread.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

enum class Setting {
    ServiceUrl,          // LEXMORA_SERVICE_URL: every service request is formed on it
    FileServerUrl,       // LEXMORA_FILE_URL: a word's MP3 is this followed by its soundurl
    MakerSiteUrl,        // LEXMORA_MAKER_URL
    ProductSiteUrl,      // LEXMORA_PRODUCT_URL
    UpdateServerUrl,     // LEXMORA_UPDATE_URL
    MediaUrl,            // LEXMORA_MEDIA_URL: the maker site's media folder (memo authors' pictures)
    HttpConnectTimeout,  // LEXMORA_HTTP_CONNECT_TIMEOUT, seconds (fractions allowed)
    HttpTimeout,         // LEXMORA_HTTP_TIMEOUT, seconds for a whole transfer
    GuestPassword,       // LEXMORA_GUEST_PASSWORD: the guest account's password
    SiteJumpSecret,      // LEXMORA_SITE_JUMP_SECRET: word shared with the maker site
    MaxReplyBytes,       // LEXMORA_MAX_REPLY_BYTES: the largest text reply taken from the service
    MicroblogUrl,        // LEXMORA_MICROBLOG_URL: the maker's page on a public microblog service
    SecondMicroblogUrl,  // LEXMORA_MICROBLOG2_URL: the maker's page on another one
    Slogan,              // LEXMORA_SLOGAN: the product's one-line slogan on the main window
    ContactText,         // LEXMORA_CONTACT_TEXT: the maker's contact line on the main window
    UpdatePublicKey,     // LEXMORA_UPDATE_PUBLIC_KEY: base64 of the Ed25519 key update lists are signed with
};

class Settings {
public:
    // Port of the bundled local service in its demo configuration, and of the
    // update server.
    static constexpr int kDefaultServicePort = 8765;
    static constexpr int kDefaultUpdatePort = 6395;

    // Base addresses never end with "/", so callers append "/path".
    static std::string ServiceUrl() { return Get(Setting::ServiceUrl); }
    static std::string FileServerUrl() { return Get(Setting::FileServerUrl); }
    static std::string MakerSiteUrl() { return Get(Setting::MakerSiteUrl); }
    static std::string ProductSiteUrl() { return Get(Setting::ProductSiteUrl); }
    static std::string UpdateServerUrl() { return Get(Setting::UpdateServerUrl); }
    static std::string MediaUrl() { return Get(Setting::MediaUrl); }
    static std::string GuestPassword() { return Get(Setting::GuestPassword); }
    static std::string SiteJumpSecret() { return Get(Setting::SiteJumpSecret); }
    static std::string MicroblogUrl() { return Get(Setting::MicroblogUrl); }
    static std::string SecondMicroblogUrl() { return Get(Setting::SecondMicroblogUrl); }
    static std::string Slogan() { return Get(Setting::Slogan); }
    static std::string ContactText() { return Get(Setting::ContactText); }
    // An empty value counts as none: the built-in key.
    static std::string UpdatePublicKey();

    // Always positive: a value that is not a positive number of seconds gives
    // the default, so no request can wait for ever.
    static std::chrono::milliseconds HttpConnectTimeout();
    static std::chrono::milliseconds HttpTimeout();

    // Always positive: a value that is not a positive whole number of bytes
    // gives the default (16 MB, many times the largest textbook).
    static std::size_t MaxReplyBytes();

    // The value in force: the code override, else the environment, else the default.
    static std::string Get(Setting key);

    static void Override(Setting key, std::string value);
    static void ClearOverride(Setting key);
    static std::optional<std::string> CurrentOverride(Setting key);

    // Name of the environment variable that sets the key.
    static const char* EnvironmentName(Setting key);
};

// Overrides one setting for its lifetime and restores the override that was
// in force before (so scopes nest). Not copyable: it owns the restore.
class ScopedSetting {
public:
    ScopedSetting(Setting key, std::string value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    Setting key_;
    std::optional<std::string> previous_;
};
