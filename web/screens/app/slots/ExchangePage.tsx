// Slot: exchange page.
export { ExchangePage } from '../../exchange/ExchangePage';
