#include "core/db/detail/attach_params.h"

#include "core/db/detail/firebird_api.h"

namespace kvt::core::db {

AttachParams::AttachParams(const ConnectionConfig& config, bool creating, std::optional<bool> forcedWrites) {
  bytes_ = fb::ParameterBlock(Firebird::IXpbBuilder::DPB, [&](fb::Status& status, Firebird::IXpbBuilder& dpb) {
    if (!config.user.empty()) dpb.insertString(&status, isc_dpb_user_name, config.user.c_str());
    if (!config.password.empty()) dpb.insertString(&status, isc_dpb_password, config.password.c_str());
    if (!config.role.empty()) dpb.insertString(&status, isc_dpb_sql_role_name, config.role.c_str());
    // Text travels as UTF-8 whatever the column's character set, and so
    // does the file name: without this the client reads the path in the
    // system's 8-bit set and an accented folder cannot be named.
    dpb.insertTag(&status, isc_dpb_utf8_filename);
    dpb.insertString(&status, isc_dpb_lc_ctype, "UTF8");
    dpb.insertInt(&status, isc_dpb_sql_dialect, SQL_DIALECT_V6);
    // A plain path goes straight to the embedded engine and a host form
    // straight to the network client, so a missing file is reported as
    // such, not as a refused loopback connection.
    dpb.insertString(&status, isc_dpb_config,
                     config.IsServerDatabase() ? "Providers = Remote" : "Providers = Engine12");
    if (creating) {
      dpb.insertString(&status, isc_dpb_set_db_charset, "UTF8");
      dpb.insertInt(&status, isc_dpb_page_size, 8192);
    }
    if (forcedWrites) dpb.insertInt(&status, isc_dpb_force_write, *forcedWrites ? 1 : 0);
  });
}

}  // namespace kvt::core::db
