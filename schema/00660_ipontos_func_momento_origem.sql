EXECUTE BLOCK AS
BEGIN
  /* One punch per employee, moment and source, so that no road (two imports
     at once, a client sending a row twice) stores a punch twice. Punches a
     database already holds twice are listed in TREPETIDOS_ATUALIZACAO for the
     operator to settle, and the index is created once they are (see the
     README). */
  IF (EXISTS (SELECT 1 FROM TPONTOS_FUNCIONARIOS
              GROUP BY NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO HAVING COUNT(*) > 1)) THEN
    INSERT INTO TREPETIDOS_ATUALIZACAO (TINDICE, TVALOR, TCHAVES)
      SELECT 'IPONTOS_FUNC_MOMENTO_ORIGEM',
             NCHFUNCIONARIO || ' ' || DDATAHORAPONTO || ' ' || COALESCE(NTIPO_REGISTRO, '-'),
             CAST(LIST(CHAVE, ', ') AS VARCHAR(4000))
        FROM TPONTOS_FUNCIONARIOS
       GROUP BY NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO HAVING COUNT(*) > 1;
  ELSE
    EXECUTE STATEMENT
      'CREATE UNIQUE INDEX IPONTOS_FUNC_MOMENTO_ORIGEM ON TPONTOS_FUNCIONARIOS (NCHFUNCIONARIO, DDATAHORAPONTO, NTIPO_REGISTRO)';
END
