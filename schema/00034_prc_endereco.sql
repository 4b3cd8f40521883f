CREATE OR ALTER PROCEDURE PRC_ENDERECO (
    TIPO_ENDERECO INTEGER,
    LOGRADOURO VARCHAR(255),
    NUMERO VARCHAR(10),
    COMPLEMENTO VARCHAR(255),
    CHAVE_BAIRRO INTEGER)
RETURNS (ENDERECO VARCHAR(255))
AS
DECLARE VARIABLE TEXTO VARCHAR(1000);
DECLARE VARIABLE BAIRRO VARCHAR(80);
DECLARE VARIABLE CIDADE VARCHAR(80);
DECLARE VARIABLE ESTADO VARCHAR(2);
DECLARE VARIABLE PAIS VARCHAR(80);
BEGIN
  /* Variables inside statements are written with a doubled colon, which the
     schema runner passes on as one (a single one would be taken as a parameter). */
  /* One line of address text. The parts are built in a wide working text
     and the result is cut to its declared size, so that long streets or
     complements never make the reports that show addresses fail. */
  TEXTO = '';
  IF (COALESCE(LOGRADOURO, '') <> '') THEN
  BEGIN
    TEXTO = CASE COALESCE(TIPO_ENDERECO, 0)
              WHEN 1 THEN 'Av. '
              WHEN 2 THEN 'Rodovia '
              WHEN 3 THEN 'Viaduto '
              WHEN 4 THEN 'Praça '
              ELSE 'Rua '
            END || LOGRADOURO;
    IF (COALESCE(NUMERO, '') <> '') THEN
      TEXTO = TEXTO || ', n. ' || NUMERO;
  END

  IF (COALESCE(CHAVE_BAIRRO, 0) <> 0) THEN
  BEGIN
    BAIRRO = '';
    CIDADE = '';
    ESTADO = '';
    PAIS = '';
    SELECT COALESCE(B.TDESCRICAO, ''), COALESCE(C.TDESCRICAO, ''), COALESCE(E.TSIGLA, ''), COALESCE(P.TDESCRICAO, '')
      FROM TBAIRROS B
      LEFT JOIN TCIDADES C ON C.CHAVE = B.NCHCIDADE
      LEFT JOIN TESTADOS E ON E.CHAVE = B.NCHESTADO
      LEFT JOIN TPAISES P ON P.CHAVE = B.NCHPAIS
     WHERE B.CHAVE = :CHAVE_BAIRRO
      INTO :BAIRRO, :CIDADE, :ESTADO, :PAIS;
    IF (BAIRRO <> '' OR CIDADE <> '' OR ESTADO <> '' OR PAIS <> '') THEN
    BEGIN
      IF (TEXTO <> '') THEN TEXTO = TEXTO || ', ';
      IF (BAIRRO <> '') THEN TEXTO = TEXTO || BAIRRO;
      IF (CIDADE <> '') THEN TEXTO = TEXTO || ', ' || CIDADE;
      IF ((BAIRRO <> '' OR CIDADE <> '') AND ESTADO <> '' AND TEXTO <> '') THEN TEXTO = TEXTO || ' - ';
      IF (ESTADO <> '') THEN TEXTO = TEXTO || ESTADO;
      IF (PAIS <> '') THEN
      BEGIN
        IF (TEXTO <> '') THEN TEXTO = TEXTO || ', ';
        TEXTO = TEXTO || PAIS;
      END
    END
  END

  IF (COALESCE(COMPLEMENTO, '') <> '') THEN
  BEGIN
    IF (TEXTO <> '') THEN TEXTO = TEXTO || ' ';
    TEXTO = TEXTO || '(' || COMPLEMENTO || ')';
  END

  ENDERECO = LEFT(TEXTO, 255);
  SUSPEND;
END
