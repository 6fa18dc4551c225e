import './styles/main.css';
import { startApp } from './app/app';

const root = document.getElementById('root');
if (!root) throw new Error('[퀘도란] 페이지에 #root 요소가 없어요.');
startApp(root);
