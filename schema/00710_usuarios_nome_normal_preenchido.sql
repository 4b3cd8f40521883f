-- passo do servidor: NomesUsuariosComparados
/* Each user's name as it is compared (Unicode NFC, blanks trimmed and
   joined, compatibility forms and case folded: see
   core/system_tables/nome_usuario.h) written to TNOME_NORMAL. The server
   computes it: SQL has no Unicode normalisation. */
