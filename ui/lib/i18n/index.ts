export type { Language, Params, TextParam, TextParams } from "./types";
export { isLanguageLoaded, isTextKey, loadLanguage, textTables, type TextKey, type TextParamsOf, type TextTables } from "./tables";
export { lookupText } from "./lookup";
export { currentLanguage, localeTags, resolveLanguage } from "./language";
export { translate, translateIn, type Translate } from "./translate";
export { useI18n, type I18n } from "./useI18n";
export {
  compareText,
  formatDate,
  formatDateTime,
  formatNumber,
  formatRelativeTime,
  formatTime,
  lowerCaseText,
  type DateInput,
} from "./format";
