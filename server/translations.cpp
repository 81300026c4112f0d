/*
 * Holds the interface texts in six languages and serves them as JSON: the list of languages, one
 * language's whole table, the two rules texts and the number of keys. A language code is turned
 * into a column number by its place in kLangs, and that number then picks one text from each row
 * of kRows. The rules texts take the same path, since they are read out of a finished table and
 * not from the rows directly. The tables are constant and each call builds its own JSON value, so
 * no call depends on an earlier one and there is no shared state to lock. The language list is
 * kept apart from kLangs, and the two have to be changed together.
 */
#include "server/translations.hpp"

#include <array>

namespace varnelo::server {

namespace {

// One text in all its languages. Column i of a row belongs to the code at kLangs[i], and nothing
// but position ties them together, so two swapped texts compile and simply show up under the wrong
// language.
struct Row {
  // Becomes the JSON key exactly as spelled, leading underscore included, as in
  // _deleteAccountTitle. It has to be unique within kRows: a second row with the same key would
  // replace the first one's text in the table, while translation_key_count would still count both.
  const char* key;
  // Each row must fill all six places. A row with fewer still compiles, and its last places become
  // null pointers, which translation_table would then try to turn into strings. A row with more
  // than six does not compile.
  std::array<const char*, 6> text;  // en, de_DE, fr_FR, es_ES, ja_JP, ru
};

// The codes translation_table accepts, in the column order of Row::text. Reordering this list
// without reordering every row would hand out the wrong language: with "fr_FR" moved to index 1, a
// French request would get the German column. A seventh language needs the size raised both here
// and in Row, a text added to each row, and an entry in language_list.
const std::array<const char*, 6> kLangs = {"en", "de_DE", "fr_FR", "es_ES", "ja_JP", "ru"};

// Placeholders between double braces stay as they are in every language.
const Row kRows[] = {
    {"loadingbrPopup", {"Loading Battle Royale", "Battle Royale wird geladen", "Chargement du Battle Royale", "Cargando Battle Royale", "バトルロイヤルを読み込み中", "Загрузка королевской битвы"}},
    {"connectingPopup", {"Connecting to Battle Royale!", "Verbindung zum Battle Royale wird hergestellt!", "Connexion au Battle Royale !", "¡Conectando con Battle Royale!", "バトルロイヤルに接続中！", "Подключение к королевской битве!"}},
    {"reconnectingPopup", {"Reconnecting to Battle Royale!", "Erneute Verbindung zum Battle Royale!", "Reconnexion au Battle Royale !", "¡Reconectando con Battle Royale!", "バトルロイヤルに再接続中！", "Повторное подключение к королевской битве!"}},
    {"joiningPopup", {"Joining lobby...", "Lobby wird betreten...", "Connexion au salon...", "Entrando en la sala...", "ロビーに参加中...", "Вход в лобби..."}},
    {"loadinglobbyPopup", {"Loading lobbies...", "Lobbys werden geladen...", "Chargement des salons...", "Cargando salas...", "ロビーを読み込み中...", "Загрузка лобби..."}},
    {"loadingcategoriesPopup", {"Loading categories...", "Kategorien werden geladen...", "Chargement des catégories...", "Cargando categorías...", "カテゴリーを読み込み中...", "Загрузка категорий..."}},
    {"loadingToolRefresh", {"Refreshing tools...", "Werkzeuge werden erneuert...", "Renouvellement des outils...", "Renovando herramientas...", "ツールを更新中...", "Обновление инструментов..."}},
    {"toolsTitle", {"Tools", "Werkzeuge", "Outils", "Herramientas", "ツール", "Инструменты"}},
    {"toolsCooldownHint", {"Used tools come back when their cooldown ends", "Benutzte Werkzeuge kehren nach ihrer Abklingzeit zurück", "Les outils utilisés reviennent après leur recharge", "Las herramientas usadas vuelven al acabar su espera", "使ったツールはクールダウン後に戻ります", "Использованные инструменты вернутся после перезарядки"}},
    {"toolsRefreshAll", {"Refresh all", "Alle erneuern", "Tout renouveler", "Renovar todas", "すべて更新", "Обновить все"}},
    {"toolsAllReady", {"All tools ready", "Alle Werkzeuge bereit", "Tous les outils sont prêts", "Todas las herramientas listas", "すべてのツールが使えます", "Все инструменты готовы"}},
    {"toolsRefreshTitle", {"Refresh tools?", "Werkzeuge erneuern?", "Renouveler les outils ?", "¿Renovar herramientas?", "ツールを更新しますか？", "Обновить инструменты?"}},
    {"toolsRefreshMessage", {"Every cooling tool is ready again at once.", "Jedes abklingende Werkzeug ist sofort wieder bereit.", "Chaque outil en recharge est de nouveau prêt.", "Cada herramienta en espera vuelve a estar lista.", "クールダウン中のツールがすぐに使えるようになります。", "Все перезаряжающиеся инструменты сразу снова готовы."}},
    {"toolsRefreshCancel", {"Cancel", "Abbrechen", "Annuler", "Cancelar", "キャンセル", "Отмена"}},
    {"toolsRefreshConfirm", {"Refresh", "Erneuern", "Renouveler", "Renovar", "更新", "Обновить"}},
    {"rewardWinner", {"You won!", "Gewonnen!", "Victoire !", "¡Has ganado!", "勝利！", "Победа!"}},
    {"rewardGameOver", {"Game over", "Spiel vorbei", "Partie terminée", "Fin de la partida", "ゲーム終了", "Игра окончена"}},
    {"rewardEliminated", {"Eliminated", "Ausgeschieden", "Éliminé", "Eliminado", "脱落", "Выбыл"}},
    {"rewardRank", {"Rank", "Platz", "Rang", "Puesto", "順位", "Место"}},
    {"rewardTimePlayed", {"Time", "Zeit", "Temps", "Tiempo", "時間", "Время"}},
    {"rewardPlayers", {"Players", "Spieler", "Joueurs", "Jugadores", "プレイヤー", "Игроки"}},
    {"rewardBestStreak", {"Best streak", "Beste Serie", "Meilleure série", "Mejor racha", "最高連続", "Лучшая серия"}},
    {"rewardNextLobby", {"Next lobby in", "Nächste Lobby in", "Prochain salon dans", "Próxima sala en", "次のロビーまで", "Следующее лобби через"}},
    {"rewardNextLobbySoon", {"Next lobby soon", "Nächste Lobby gleich", "Prochain salon bientôt", "Próxima sala pronto", "まもなく次のロビー", "Скоро следующее лобби"}},
    {"rewardPrize", {"Prize", "Preis", "Prix", "Premio", "賞金", "Приз"}},
    {"rewardPlayAgain", {"Play again", "Nochmal spielen", "Rejouer", "Jugar otra vez", "もう一度プレイ", "Играть снова"}},
    {"rewardBackToLobby", {"Lobby", "Lobby", "Salon", "Sala", "ロビー", "Лобби"}},
    {"rewardWatch", {"Watch", "Zuschauen", "Regarder", "Mirar", "観戦", "Смотреть"}},
    {"watchWatching", {"Watching", "Zuschauer", "Spectateur", "Mirando", "観戦中", "Просмотр"}},
    {"watchAnswer", {"Answer: {{answer}}", "Antwort: {{answer}}", "Réponse : {{answer}}", "Respuesta: {{answer}}", "答え：{{answer}}", "Ответ: {{answer}}"}},
    {"changingLanguage", {"Changing language...", "Sprache wird geändert...", "Changement de langue...", "Cambiando idioma...", "言語を変更中...", "Смена языка..."}},
    {"fetchingLeaderboard", {"Fetching leaderboard...", "Bestenliste wird geladen...", "Chargement du classement...", "Cargando clasificación...", "ランキングを取得中...", "Загрузка таблицы лидеров..."}},
    {"leavingGame", {"Leaving game...", "Spiel wird verlassen...", "Sortie de la partie...", "Saliendo de la partida...", "ゲームを退出中...", "Выход из игры..."}},
    {"joinfansText", {"{{playerCount}} players have joined", "{{playerCount}} Spieler sind dabei", "{{playerCount}} joueurs ont rejoint", "{{playerCount}} jugadores se han unido", "{{playerCount}}人が参加しました", "Присоединилось игроков: {{playerCount}}"}},
    {"xfanscompetingInlobby", {"{{playerCount}} players competing in this lobby", "{{playerCount}} Spieler treten in dieser Lobby an", "{{playerCount}} joueurs en lice dans ce salon", "{{playerCount}} jugadores compiten en esta sala", "このロビーで{{playerCount}}人が対戦中", "В этом лобби соревнуются игроков: {{playerCount}}"}},
    {"competing", {"competing", "treten an", "en lice", "compitiendo", "対戦中", "соревнуются"}},
    {"prizeValue", {"${{prizeAmount}}", "{{prizeAmount}} $", "{{prizeAmount}} $", "{{prizeAmount}} $", "${{prizeAmount}}", "{{prizeAmount}} $"}},
    {"game", {"Game", "Spiel", "Partie", "Partida", "ゲーム", "Игра"}},
    {"minAgo", {"{{minuteCount}} min ago", "vor {{minuteCount}} Min.", "il y a {{minuteCount}} min", "hace {{minuteCount}} min", "{{minuteCount}}分前", "{{minuteCount}} мин. назад"}},
    {"noRecords", {"No records yet", "Noch keine Einträge", "Aucun résultat pour l'instant", "Aún no hay registros", "まだ記録がありません", "Записей пока нет"}},
    {"showingTypeLeaderboard", {"Showing {{leaderboardType}} leaderboard", "Bestenliste: {{leaderboardType}}", "Classement : {{leaderboardType}}", "Clasificación: {{leaderboardType}}", "{{leaderboardType}}ランキングを表示中", "Таблица лидеров: {{leaderboardType}}"}},
    {"streak", {"Streak", "Serie", "Série", "Racha", "連続正解", "Серия"}},
    {"rounds", {"Rounds", "Runden", "Manches", "Rondas", "ラウンド", "Раунды"}},
    {"score", {"Score", "Punkte", "Score", "Puntuación", "スコア", "Очки"}},
    {"amount", {"Amount", "Betrag", "Montant", "Importe", "金額", "Сумма"}},
    {"allTime", {"All time", "Gesamt", "Depuis toujours", "Histórico", "全期間", "За всё время"}},
    {"january", {"January", "Januar", "Janvier", "Enero", "1月", "Январь"}},
    {"february", {"February", "Februar", "Février", "Febrero", "2月", "Февраль"}},
    {"march", {"March", "März", "Mars", "Marzo", "3月", "Март"}},
    {"april", {"April", "April", "Avril", "Abril", "4月", "Апрель"}},
    {"may", {"May", "Mai", "Mai", "Mayo", "5月", "Май"}},
    {"june", {"June", "Juni", "Juin", "Junio", "6月", "Июнь"}},
    {"july", {"July", "Juli", "Juillet", "Julio", "7月", "Июль"}},
    {"august", {"August", "August", "Août", "Agosto", "8月", "Август"}},
    {"september", {"September", "September", "Septembre", "Septiembre", "9月", "Сентябрь"}},
    {"october", {"October", "Oktober", "Octobre", "Octubre", "10月", "Октябрь"}},
    {"november", {"November", "November", "Novembre", "Noviembre", "11月", "Ноябрь"}},
    {"december", {"December", "Dezember", "Décembre", "Diciembre", "12月", "Декабрь"}},
    {"yes", {"Yes", "Ja", "Oui", "Sí", "はい", "Да"}},
    {"no", {"No", "Nein", "Non", "No", "いいえ", "Нет"}},
    {"logOutTitle", {"Log out", "Abmelden", "Déconnexion", "Cerrar sesión", "ログアウト", "Выйти"}},
    {"profileColourSafe",
     {"Colour-safe answers", "Farbsichere Antworten", "Couleurs adaptées", "Colores accesibles", "色覚対応の色",
      "Безопасные цвета"}},
    {"profileLargeText", {"Larger text", "Größere Schrift", "Texte plus grand", "Texto más grande", "大きな文字",
                          "Крупный текст"}},
    {"profileReducedMotion", {"Reduced motion", "Weniger Bewegung", "Moins d'animations", "Menos movimiento",
                              "動きを減らす", "Меньше движения"}},
    {"logOutMessage", {"Do you really want to log out?", "Möchtest du dich wirklich abmelden?", "Voulez-vous vraiment vous déconnecter ?", "¿Seguro que quieres cerrar sesión?", "本当にログアウトしますか？", "Вы действительно хотите выйти?"}},
    {"_deleteAccountTitle", {"Delete account", "Konto löschen", "Supprimer le compte", "Eliminar cuenta", "アカウントを削除", "Удалить аккаунт"}},
    {"_deleteAccountMessage", {"Your account and its data will be deleted. Continue?", "Dein Konto und seine Daten werden gelöscht. Fortfahren?", "Votre compte et ses données seront supprimés. Continuer ?", "Se eliminarán tu cuenta y sus datos. ¿Continuar?", "アカウントとそのデータは削除されます。続けますか？", "Ваш аккаунт и его данные будут удалены. Продолжить?"}},
    {"changeAvatarTitle", {"Change avatar", "Avatar ändern", "Changer d'avatar", "Cambiar avatar", "アバターを変更", "Сменить аватар"}},
    {"changeUserNameTitle", {"Change user name", "Benutzernamen ändern", "Changer de nom d'utilisateur", "Cambiar nombre de usuario", "ユーザー名を変更", "Сменить имя пользователя"}},
    {"leaveGameMessage", {"You will leave the lobby. Continue?", "Du verlässt die Lobby. Fortfahren?", "Vous allez quitter le salon. Continuer ?", "Saldrás de la sala. ¿Continuar?", "ロビーから退出します。続けますか？", "Вы покинете лобби. Продолжить?"}},
    {"leaveLobbyTitle", {"Leave lobby", "Lobby verlassen", "Quitter le salon", "Salir de la sala", "ロビーを退出", "Покинуть лобби"}},
    {"lobbyNextGame", {"NEXT GAME", "NÄCHSTES SPIEL", "PROCHAINE PARTIE", "PRÓXIMA PARTIDA", "次のゲーム", "СЛЕДУЮЩАЯ ИГРА"}},
    {"lobbyPrizes", {"PRIZES", "PREISE", "PRIX", "PREMIOS", "賞金", "ПРИЗЫ"}},
    {"lobbyPlayNow", {"PLAY NOW", "JETZT SPIELEN", "JOUER", "JUGAR AHORA", "今すぐプレイ", "ИГРАТЬ"}},
    {"lobbyHint", {"Pick a topic and beat everyone", "Wähle ein Thema und schlag alle", "Choisissez un thème et battez tout le monde", "Elige un tema y gana a todos", "テーマを選んで全員に勝とう", "Выберите тему и обыграйте всех"}},
    {"lobbyPreviousGames", {"Previous games", "Letzte Spiele", "Parties précédentes", "Partidas anteriores", "これまでのゲーム", "Прошлые игры"}},
    {"lobbySwipeBack", {"Swipe down to go back", "Nach unten wischen, um zurückzugehen", "Balayez vers le bas pour revenir", "Desliza hacia abajo para volver", "下にスワイプして戻る", "Проведите вниз, чтобы вернуться"}},
    {"chooseTopic", {"Choose a topic", "Wähle ein Thema", "Choisissez un thème", "Elige un tema", "テーマを選択", "Выберите тему"}},
    {"chooseTopicHint", {"Tap a topic, then confirm. Swipe up to see them all.", "Tippe auf ein Thema und bestätige. Nach oben wischen zeigt alle.", "Touchez un thème, puis confirmez. Balayez vers le haut pour tout voir.", "Toca un tema y confirma. Desliza hacia arriba para verlos todos.", "テーマをタップして確定します。上にスワイプするとすべて表示されます。", "Нажмите на тему и подтвердите. Проведите вверх, чтобы увидеть все."}},
    {"confirm", {"CONFIRM", "BESTÄTIGEN", "CONFIRMER", "CONFIRMAR", "確定", "ПОДТВЕРДИТЬ"}},
    {"lobbyWaitTitle", {"Lobby", "Lobby", "Salon", "Sala", "ロビー", "Лобби"}},
    {"gameStartsIn", {"GAME STARTS IN", "SPIEL BEGINNT IN", "LA PARTIE COMMENCE DANS", "LA PARTIDA EMPIEZA EN", "ゲーム開始まで", "ИГРА НАЧНЁТСЯ ЧЕРЕЗ"}},
    {"changeTopic", {"CHANGE TOPIC", "THEMA WECHSELN", "CHANGER DE THÈME", "CAMBIAR TEMA", "テーマを変更", "СМЕНИТЬ ТЕМУ"}},
    {"leaveLobby", {"LEAVE LOBBY", "LOBBY VERLASSEN", "QUITTER LE SALON", "SALIR DE LA SALA", "ロビーを退出", "ПОКИНУТЬ ЛОББИ"}},
    {"officialRules", {"Official rules", "Offizielle Regeln", "Règlement officiel", "Reglas oficiales", "公式ルール", "Официальные правила"}},
    {"wallet", {"Wallet", "Wallet", "Portefeuille", "Monedero", "ウォレット", "Кошелёк"}},
    {"navPlay", {"Play", "Spielen", "Jouer", "Jugar", "プレイ", "Играть"}},
    {"navRanks", {"Ranks", "Ranglisten", "Classements", "Clasificaciones", "ランキング", "Рейтинги"}},
    {"navMenu", {"Menu", "Menü", "Menu", "Menú", "メニュー", "Меню"}},
    {"pointsShort", {"pts", "Pkt", "pts", "pts", "点", "очк."}},
    {"roundsShort", {"rnd", "Rd", "mch", "rnd", "R", "рнд"}},
    {"earlier", {"earlier", "früher", "plus tôt", "antes", "以前", "ранее"}},
    {"makeMoneyTitle", {"Open the web app", "Web-App öffnen", "Ouvrir l'application web", "Abrir la aplicación web", "ウェブアプリを開く", "Открыть веб-приложение"}},
    {"makeMoneyMessage", {"You will leave the lobby to open the web app. Continue?", "Du verlässt die Lobby, um die Web-App zu öffnen. Fortfahren?", "Vous allez quitter le salon pour ouvrir l'application web. Continuer ?", "Saldrás de la sala para abrir la aplicación web. ¿Continuar?", "ウェブアプリを開くためにロビーから退出します。続けますか？", "Чтобы открыть веб-приложение, вы покинете лобби. Продолжить?"}},
    {"tutorialAnimationRight", {"Swipe right", "Nach rechts wischen", "Balayez vers la droite", "Desliza a la derecha", "右にスワイプ", "Проведите вправо"}},
    {"tutorialAnimationTRUE", {"TRUE", "WAHR", "VRAI", "VERDADERO", "正しい", "ПРАВДА"}},
    {"tutorialAnimationLeft", {"Swipe left", "Nach links wischen", "Balayez vers la gauche", "Desliza a la izquierda", "左にスワイプ", "Проведите влево"}},
    {"tutorialAnimationFALSE", {"FALSE", "FALSCH", "FAUX", "FALSO", "間違い", "ЛОЖЬ"}},
    {"tutorialAnimationUp", {"Swipe up", "Nach oben wischen", "Balayez vers le haut", "Desliza hacia arriba", "上にスワイプ", "Проведите вверх"}},
    {"tutorialAnimationPass", {"PASS", "PASSEN", "PASSER", "PASAR", "パス", "ПРОПУСК"}},
    {"tutorialAnimationDown", {"Swipe down", "Nach unten wischen", "Balayez vers le bas", "Desliza hacia abajo", "下にスワイプ", "Проведите вниз"}},
    {"tutorialAnimationFreeze", {"FREEZE", "EINFRIEREN", "GELER", "CONGELAR", "フリーズ", "ЗАМОРОЗКА"}},
    {"tutorialAnimationDoubletap", {"Double tap", "Doppeltippen", "Touchez deux fois", "Toca dos veces", "ダブルタップ", "Двойное касание"}},
    {"tutorialAnimationShow", {"SHOW", "ZEIGEN", "MONTRER", "MOSTRAR", "ショー", "ПОКАЗ"}},
    {"rulesTop", {"Answer each statement TRUE or FALSE before the time runs out. Every wrong or missed answer costs a life.", "Beantworte jede Aussage vor Ablauf der Zeit mit WAHR oder FALSCH. Jede falsche oder verpasste Antwort kostet ein Leben.", "Répondez VRAI ou FAUX à chaque affirmation avant la fin du temps. Chaque réponse fausse ou manquée coûte une vie.", "Responde VERDADERO o FALSO a cada afirmación antes de que acabe el tiempo. Cada respuesta errónea o perdida cuesta una vida.", "時間切れになる前に、それぞれの文に「正しい」か「間違い」で答えましょう。間違えたり答えられなかったりするとライフが1つ減ります。", "Отвечайте ПРАВДА или ЛОЖЬ на каждое утверждение, пока не вышло время. Каждый неверный или пропущенный ответ стоит жизни."}},
    {"rulesBottom", {"Players out of lives are eliminated. The last players standing share the prizes by rank.", "Wer keine Leben mehr hat, scheidet aus. Die letzten Spieler teilen sich die Preise nach Rang.", "Les joueurs sans vie sont éliminés. Les derniers en lice se partagent les prix selon leur rang.", "Quien se queda sin vidas queda eliminado. Los últimos jugadores se reparten los premios según su puesto.", "ライフがなくなったプレイヤーは脱落します。最後まで残ったプレイヤーが順位に応じて賞金を分け合います。", "Игроки без жизней выбывают. Последние оставшиеся игроки делят призы по местам."}},
    {"ok", {"OK", "OK", "OK", "Aceptar", "OK", "ОК"}},
    {"memberLabel", {"Member", "Mitglied", "Membre", "Miembro", "メンバー", "Участник"}},
    {"guestSignUp", {"Sign up to play for prizes", "Registriere dich und spiele um Preise", "Inscrivez-vous pour jouer et gagner des prix", "Regístrate para jugar por premios", "登録して賞金をかけてプレイ", "Зарегистрируйтесь, чтобы играть на призы"}},
    {"walletBalance", {"Balance", "Guthaben", "Solde", "Saldo", "残高", "Баланс"}},
    {"lockedBalance", {"Locked balance", "Gesperrtes Guthaben", "Solde bloqué", "Saldo bloqueado", "ロック中の残高", "Заблокированный баланс"}},
    {"freeBalance", {"Free balance", "Freies Guthaben", "Solde gratuit", "Saldo gratuito", "無料残高", "Бесплатный баланс"}},
    {"menuWallet", {"Wallet", "Geldbörse", "Portefeuille", "Cartera", "ウォレット", "Кошелёк"}},
    {"menuBonuses", {"Bonuses", "Boni", "Bonus", "Bonificaciones", "ボーナス", "Бонусы"}},
    {"menuBackOffice", {"Back office", "Verwaltung", "Espace de gestion", "Oficina", "バックオフィス", "Личный кабинет"}},
    {"menuCreator", {"Creator", "Ersteller", "Créateur", "Creador", "クリエイター", "Автор"}},
    {"menuOfficialRules", {"Official rules", "Offizielle Regeln", "Règlement officiel", "Reglas oficiales", "公式ルール", "Официальные правила"}},
    {"menuProfileSettings", {"Profile settings", "Profileinstellungen", "Paramètres du profil", "Ajustes del perfil", "プロフィール設定", "Настройки профиля"}},
    {"menuSound", {"Sound", "Ton", "Son", "Sonido", "サウンド", "Звук"}},
    {"profileSettingsTitle", {"Profile settings", "Profileinstellungen", "Paramètres du profil", "Ajustes del perfil", "プロフィール設定", "Настройки профиля"}},
    {"setProfilePhoto", {"Set profile photo", "Profilbild festlegen", "Photo de profil", "Foto de perfil", "プロフィール写真を設定", "Фото профиля"}},
    {"uploadPhoto", {"Upload photo", "Foto hochladen", "Importer une photo", "Subir foto", "写真をアップロード", "Загрузить фото"}},
    {"approvePhoto", {"Use this photo", "Dieses Foto verwenden", "Utiliser cette photo", "Usar esta foto", "この写真を使う", "Использовать это фото"}},
    {"gameAvatars", {"Game avatars", "Spiel-Avatare", "Avatars du jeu", "Avatares del juego", "ゲームのアバター", "Аватары игры"}},
    {"selectAvatar", {"Select", "Auswählen", "Choisir", "Elegir", "選択", "Выбрать"}},
    {"takePhoto", {"Take a photo", "Foto aufnehmen", "Prendre une photo", "Hacer una foto", "写真を撮る", "Сделать фото"}},
    {"pickPhoto", {"Choose from device", "Vom Gerät wählen", "Choisir sur l'appareil", "Elegir del dispositivo", "端末から選ぶ", "Выбрать на устройстве"}},
    {"selectLanguage", {"Choose your language", "Sprache wählen", "Choisissez votre langue", "Elige tu idioma", "言語を選択", "Выберите язык"}},
    {"searchLanguage", {"Search", "Suchen", "Rechercher", "Buscar", "検索", "Поиск"}},
    {"globalLeaderboard", {"Global Leaderboard", "Globale Bestenliste", "Classement mondial", "Clasificación mundial", "世界ランキング", "Мировой рейтинг"}},
    {"leaderboardHint", {"Swipe up to see the best players", "Nach oben wischen für die besten Spieler", "Balayez vers le haut pour voir les meilleurs", "Desliza hacia arriba para ver a los mejores", "上にスワイプしてトッププレイヤーを表示", "Проведите вверх, чтобы увидеть лучших игроков"}},
    {"filterCategory", {"Category", "Kategorie", "Catégorie", "Categoría", "カテゴリー", "Категория"}},
    {"filterCalendar", {"Calendar", "Kalender", "Calendrier", "Calendario", "カレンダー", "Календарь"}},
    {"allCategories", {"All categories", "Alle Kategorien", "Toutes les catégories", "Todas las categorías", "すべてのカテゴリー", "Все категории"}},
    {"applyFilter", {"Apply", "Anwenden", "Appliquer", "Aplicar", "適用", "Применить"}},
    {"gameScore", {"SCORE", "PUNKTE", "SCORE", "PUNTOS", "スコア", "СЧЁТ"}},
    {"gameGetReady", {"GET READY", "MACH DICH BEREIT", "PRÉPAREZ-VOUS", "PREPÁRATE", "準備して", "ПРИГОТОВЬТЕСЬ"}},
    {"gameTrueOrFalse", {"True or false?", "Wahr oder falsch?", "Vrai ou faux ?", "¿Verdadero o falso?", "正しい？間違い？", "Правда или ложь?"}},
    {"answerCorrect", {"CORRECT", "RICHTIG", "CORRECT", "CORRECTO", "正解", "ВЕРНО"}},
    {"answerWrong", {"WRONG", "FALSCH", "FAUX", "INCORRECTO", "不正解", "НЕВЕРНО"}},
    {"answerPassed", {"PASSED", "GEPASST", "PASSÉ", "PASADA", "パス", "ПРОПУЩЕНО"}},
    {"answerFrozen", {"FROZEN", "EINGEFROREN", "GELÉ", "CONGELADO", "フリーズ", "ЗАМОРОЖЕНО"}},
    {"answerTimeUp", {"TIME'S UP", "ZEIT UM", "TEMPS ÉCOULÉ", "SE ACABÓ", "時間切れ", "ВРЕМЯ ВЫШЛО"}},
    {"leaderboardThisYear", {"This year", "Dieses Jahr", "Cette année", "Este año", "今年", "Этот год"}},
    {"noLanguageMatches", {"No language matches your search", "Keine Sprache passt zu deiner Suche",
                           "Aucune langue ne correspond à votre recherche", "Ningún idioma coincide con tu búsqueda",
                           "検索に一致する言語はありません", "Ни один язык не подходит под запрос"}},
    {"profilePhotoHint", {"Other players see it beside your name in every game.",
                          "Andere Spieler sehen es in jedem Spiel neben deinem Namen.",
                          "Les autres joueurs la voient à côté de votre nom à chaque partie.",
                          "Los demás jugadores lo ven junto a tu nombre en cada partida.",
                          "どのゲームでも、あなたの名前の横に表示されます。",
                          "Другие игроки видят его рядом с вашим именем в каждой игре."}},
    {"gameAvatarsHint", {"Pick the face other players see in the lobby and the rankings.",
                         "Wähle das Gesicht, das andere Spieler in der Lobby und den Ranglisten sehen.",
                         "Choisissez le visage que les autres voient dans le salon et les classements.",
                         "Elige la cara que los demás ven en la sala y en las clasificaciones.",
                         "ロビーやランキングでほかのプレイヤーに見える顔を選びましょう。",
                         "Выберите облик, который другие видят в лобби и рейтингах."}},
};

}  // namespace

// Builds the array of languages on offer, one object per kList entry and in kList's order, so
// German comes first and Russian last. It reads neither kLangs nor kRows, so a language added only
// here would be listed without having a table.
ojson language_list() {
  // The entries below are filled by position, and the six strings share one type, so the compiler
  // does not notice two of them swapped. Their order is the English name, short code, table code,
  // the language's own name, flag and country.
  struct L { int id; const char *language, *code, *lokalise, *translated, *flag, *country; bool show; };
  // Built once and reused by later calls, as it never changes. The fourth value of each entry has
  // to be one of kLangs, because that is the form translation_table matches. German has "de_DE",
  // found at index 1, whereas its short code "de" would find nothing. English and Russian use the
  // same string for both codes, so a mix-up of the two would not show with them.
  static const L kList[] = {
      {22, "German", "de", "de_DE", "Deutsch", "DE", "Germany", true},
      {45, "Spanish", "es", "es_ES", "Español", "ES", "Spain", true},
      {19, "French", "fr", "fr_FR", "Français", "FR", "France", true},
      {16, "English", "en", "en", "English", "GB", "United Kingdom", true},
      {30, "Japanese", "ja", "ja_JP", "日本語", "JP", "Japan", true},
      {40, "Russian", "ru", "ru", "Русский", "RU", "Russia", true},
  };
  // Starts as an explicit array, so that the result would be an empty list and not null if kList
  // had no entries.
  ojson list = ojson::array();
  for (const auto& l : kList) {
    // A new object for each language, so no field can carry over from the entry before.
    ojson o;
    // Takes the same value as flagCode below, so it is a country's code and not the language's:
    // English gives "GB" here while its languageCode is "en".
    o["alpha2"] = l.flag;
    o["country"] = l.country;
    o["flagCode"] = l.flag;
    o["id"] = l.id;
    o["language"] = l.language;
    // The short form, "ja" for Japanese. It is not interchangeable with the next field:
    // translation_table("ja") finds nothing, while translation_table("ja_JP") gives the table.
    o["languageCode"] = l.code;
    // The value that leads from this list to a table, since it is spelled as in kLangs.
    o["lokaliseCode"] = l.lokalise;
    o["translatedLang"] = l.translated;
    // Passed on as data and not used as a filter here. An entry set to false would still be in the
    // list, and whoever reads the list has to act on the flag.
    o["show"] = l.show;
    list.push_back(o);
  }
  return list;
}

// Returns every key with its text in one language, or nullopt when the code is not in kLangs. It
// does not fall back to another language; that choice is left to the caller, and official_rules
// makes it for itself. The object is built anew on each call, at the cost of one pass over all
// rows.
std::optional<ojson> translation_table(const std::string& lang) {
  // A plain search is enough for six codes, and the index it stops at is needed afterwards as the
  // column number, not just the fact that the code was found.
  for (std::size_t i = 0; i < kLangs.size(); ++i) {
    // Compares the characters, as lang is a std::string, and needs an exact match: "de_de",
    // "de-DE" and "de" are all passed over, and only "de_DE" goes on with i = 1.
    if (lang != kLangs[i]) continue;
    // Created only after a match, so an unknown code costs no more than six comparisons.
    ojson t = ojson::object();
    // Takes the same column from each row. For "es_ES" i is 3, so the row "yes" adds "Sí". Texts
    // are copied with their placeholders unfilled: minAgo goes out as "hace {{minuteCount}} min",
    // and the number has to be put in by whoever shows it.
    for (const auto& row : kRows) t[row.key] = row.text[i];
    // Leaves at the first match, so a code entered twice in kLangs would only ever use its first
    // column.
    return t;
  }
  // Reached only when none of the codes matched. An empty optional lets the caller tell an unknown
  // language from a table that has no entries.
  return std::nullopt;
}

// Returns an object with the two rules texts as "top" and "bottom". Unlike translation_table it
// answers for any code, using English when the language is unknown, so its caller cannot tell from
// the result that the fallback was taken.
ojson official_rules(const std::string& lang) {
  // Builds the whole table although only two of its entries are used. This keeps a single lookup
  // by language code, and the rules cannot differ from the texts the table gives for the same
  // language.
  auto t = translation_table(lang);
  // The dereferences below rely on this second lookup finding a table, so "en" must stay in
  // kLangs. With lang "it", for example, the first call gives nullopt and this one fills t with
  // the English texts.
  if (!t) t = translation_table("en");
  // Both keys must exist in kRows under these exact names. Indexing a JSON object that can be
  // modified adds a missing key as null, so renaming a row would raise no error here and would
  // send null as the text. The braces make an object, not an array, because each inner pair begins
  // with a string.
  return ojson{{"top", (*t)["rulesTop"]}, {"bottom", (*t)["rulesBottom"]}};
}

// Counts the rows of kRows, whose length the compiler takes from its initialiser, so the number
// follows when a row is added or removed. It equals the number of entries in each language's table
// as long as no key appears twice, and it does not depend on the number of languages.
std::size_t translation_key_count() { return std::size(kRows); }

}  // namespace varnelo::server
