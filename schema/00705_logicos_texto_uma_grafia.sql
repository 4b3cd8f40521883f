EXECUTE BLOCK AS
  DECLARE VARIABLE TABELA VARCHAR(63);
  DECLARE VARIABLE COLUNA VARCHAR(63);
BEGIN
  /* A one-character flag column holds "T" or "F" only: every write door
     stores a flag so, and the server's statements compare with those two.
     Rows written before that in another spelling (S/N, 1/0, lower case) are
     given it here, so that what the statements find is what the flag says:
     users and rights groups too, whose total control the rights statements
     compare as log-in reads it. */
  FOR SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME)
        FROM RDB$RELATION_FIELDS RF
        JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
        JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME
       WHERE RF.RDB$FIELD_NAME STARTING WITH 'L' AND F.RDB$FIELD_TYPE IN (14, 37) AND F.RDB$CHARACTER_LENGTH = 1
         AND COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL
        INTO :TABELA, :COLUNA
  DO
    EXECUTE STATEMENT
      'UPDATE ' || TABELA || ' SET ' || COLUNA || ' = IIF(UPPER(' || COLUNA || ') IN (''T'', ''S'', ''1''), ''T'', ''F'')'
      || ' WHERE UPPER(' || COLUNA || ') IN (''S'', ''1'', ''N'', ''0'') OR ' || COLUNA || ' IN (''t'', ''f'')';
END
