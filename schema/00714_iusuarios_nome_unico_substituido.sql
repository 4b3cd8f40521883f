EXECUTE BLOCK AS
BEGIN
  /* IUSUARIOS_NOME_NORMAL takes its place: one user per name as a person
     reads it, a rule of which case and trailing blanks are a part. */
  IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IUSUARIOS_NOME_UNICO')) THEN
    EXECUTE STATEMENT 'DROP INDEX IUSUARIOS_NOME_UNICO';
END
